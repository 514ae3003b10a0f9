#pragma once
// Windows and web views as the shell and its plugins see them. The platform
// back end implements these; no toolkit type crosses this line.
//
// Every operation may be called from any thread: the back end carries it out
// on the event loop and waits for it when called from another thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/window_settings.hpp"
#include "util/result.hpp"

namespace hostkit {

using manifest::Rgba;
using manifest::Theme;
using util::Result;
using util::Status;

struct PhysicalPosition {
  int32_t x = 0, y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  uint32_t width = 0, height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;  // full area, physical pixels
  PhysicalSize size;
  double scale_factor = 1.0;
  // The part of it that windows may fill (without panels and docks).
  PhysicalPosition work_position{};
  PhysicalSize work_size{};
};

class Webview {
 public:
  virtual ~Webview() = default;
  virtual std::string label() const = 0;
  virtual std::string window_label() const = 0;
  // The address of the page currently shown.
  virtual std::string url() const = 0;
  // Evaluates a script in the page without waiting for it.
  virtual Status eval(const std::string& script) = 0;
  // Evaluates a script whose value tells whether it did its work, without
  // waiting for it. `done` runs later on the main thread, with true only when
  // the value was true: false when it was anything else, when the script
  // threw, or when the page, its process or the web view went away first.
  virtual void eval_confirmed(const std::string& script, std::function<void(bool)> done) = 0;
  // Opens `url` as the web view's next page.
  virtual Status load_url(const std::string& url) = 0;
  virtual Status set_background_color(Rgba color) = 0;
  virtual Result<PhysicalPosition> position() = 0;
  virtual Result<PhysicalSize> size() = 0;
  virtual Status toggle_devtools() = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // The window's one web view (every window of this program has one).
  virtual std::shared_ptr<Webview> webview() = 0;

  virtual Result<std::string> title() = 0;
  // The window's theme, or the system's when the window has none of its own.
  virtual Result<Theme> theme() = 0;
  // nullopt: follow the system theme.
  virtual Status set_theme(std::optional<Theme> theme) = 0;
  virtual Status set_background_color(Rgba color) = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Status set_decorations(bool decorated) = 0;

  virtual Result<bool> is_minimized() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status toggle_maximize() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Status set_focus() = 0;

  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<PhysicalPosition> inner_position() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  virtual Status set_outer_position(PhysicalPosition position) = 0;
  virtual Result<double> scale_factor() = 0;

  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<PhysicalPosition> cursor_position() = 0;

  virtual Result<bool> is_resizable() = 0;
  virtual Result<bool> is_closable() = 0;
  virtual Result<bool> is_minimizable() = 0;
  virtual Result<bool> is_maximizable() = 0;
  virtual Result<bool> is_enabled() = 0;
  virtual Result<bool> is_always_on_top() = 0;

  // Starts a move of the window by the pointer (drag regions).
  virtual Status start_dragging() = 0;
  // Asks the window to close, as the user's close button would.
  virtual Status close() = 0;
};

// Window events that plugins follow.
struct WindowEvent {
  enum class Kind { Moved, Resized, CloseRequested, Destroyed, Focused, ThemeChanged } kind;
  PhysicalPosition position;   // Moved: new outer position
  PhysicalSize size;           // Resized: new inner size
  Theme theme = Theme::Light;  // ThemeChanged: the window's theme now
};

struct PageLoadEvent {
  // Committed: the new page has replaced the old one, whose scripts are gone.
  enum class Kind { Started, Committed, Finished } kind;
  std::string url;
};

}  // namespace hostkit
