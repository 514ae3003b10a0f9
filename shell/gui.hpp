#pragma once
// The shell's contract with its windowing back end: event loop, windows with
// their web view, custom URL schemes, page scripts and native dialogs. The
// program links one back end (Linux: GTK 3 + WebKitGTK 4.1, backends/gtk).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "shell/dialogs.hpp"
#include "shell/invoke.hpp"
#include "shell/window.hpp"
#include "util/result.hpp"

namespace hostkit {

struct SchemeRequest {
  std::string method;
  std::string url;
  Headers headers;
  std::vector<uint8_t> body;
  std::string body_error;     // why the body could not be read whole; empty when it was
  std::string webview_label;  // the web view that asked
  std::string window_label;   // its window (the shell fills this in)
  std::string page_url;       // the address that web view shows now
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;  // sent as the Content-Type header too
  Headers headers;
  std::vector<uint8_t> body;
};

// Answers a scheme request once; callable from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest&& request, SchemeResponder respond)>;

// The length of a request's body as the page declares it, for engines that
// send no Content-Length with a custom scheme's requests. Like
// Content-Length it only sizes the buffer the body is read into.
inline constexpr char kBodyLengthHeader[] = "Hostkit-Body-Length";

// The name under which a command bridge script posts its messages.
inline constexpr char kCommandBridgeHandler[] = "hostkit";

struct WebviewOptions {
  std::string start_url;    // e.g. "hostkit://localhost/index.html"
  std::string init_script;  // runs at document start in every page of the web view
  // Runs at document start in the top frame only, in a script world that the
  // page's scripts cannot reach. Each message it posts to
  // kCommandBridgeHandler ({url, key, origin, body}) is answered as a POST of
  // `body` to `url` with that key and origin through the handler of
  // `command_bridge_scheme`: the reply is {status, type, body}, a binary body
  // as one character per byte.
  std::string command_bridge_script;
  std::string command_bridge_scheme;
  std::optional<manifest::Icon> icon;
};

struct GuiEvents {
  std::function<void(Window&, const WindowEvent&)> window_event;
  std::function<void(Webview&, const PageLoadEvent&)> page_load;
  // The process that ran the web view's page died (crashed, killed, out of
  // memory): the web view shows no page until it loads one again.
  std::function<void(Webview&)> page_process_gone;
  // A window is gone; the shell drops it from its lookup.
  std::function<void(const std::string& label)> window_destroyed;
};

class Gui {
 public:
  virtual ~Gui() = default;

  virtual void set_events(GuiEvents events) = 0;
  // Serves every request of `scheme` from every web view. Before windows exist.
  virtual void register_scheme(const std::string& scheme, SchemeHandler handler) = 0;
  virtual util::Result<std::shared_ptr<Window>> create_window(
      const manifest::WindowSettings& settings, const WebviewOptions& options) = 0;

  // Runs the event loop until quit(); returns the code given to quit().
  // SIGTERM and SIGHUP (a session ending) end it like quit(0).
  virtual int run() = 0;
  virtual void quit(int code) = 0;
  // Runs `task` on the event loop, later (never inline). Any thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs `task` on the event loop once `delay` has passed. Any thread.
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  // The native dialogs; they live as long as the back end.
  virtual Dialogs& dialogs() = 0;
};

// Makes the back end: initialises the toolkit on the calling thread, which
// becomes the main thread. `identifier` names the per-user folders that hold
// the web view's data. The program chooses it (e.g. gtk::create_gui).
using GuiFactory = std::function<util::Result<std::unique_ptr<Gui>>(const std::string& identifier)>;

}  // namespace hostkit
