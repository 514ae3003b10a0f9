#pragma once
// The application's shared state behind every AppHandle.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "shell/app.hpp"
#include "shell/channels.hpp"
#include "shell/gui.hpp"
#include "shell/held_messages.hpp"
#include "shell/invoke.hpp"
#include "shell/page_events.hpp"
#include "shell/page_tracker.hpp"
#include "shell/plugin.hpp"
#include "shell/reload_backoff.hpp"
#include "shell/resource_table.hpp"
#include "shell/runtime.hpp"

namespace hostkit {

using InvokeHandler = std::function<bool(AppHandle& app, InvokeRequest& request)>;
using PageLoadHandler =
    std::function<void(AppHandle& app, Webview& webview, const PageLoadEvent& event)>;
using SetupHandler = std::function<util::Status(AppHandle& app)>;
using WindowEventHandler =
    std::function<void(AppHandle& app, Window& window, const WindowEvent& event)>;

class AppCore {
 public:
  // `gui` may come later (attach_gui) or never (tests that need none).
  AppCore(manifest::AppManifest manifest, std::unique_ptr<Gui> gui,
          std::vector<std::unique_ptr<Plugin>> plugins);
  AppCore(manifest::AppManifest manifest, std::vector<std::unique_ptr<Plugin>> plugins);
  ~AppCore();

  const manifest::AppManifest manifest;
  const std::vector<std::unique_ptr<Plugin>> plugins;

  // The windowing back end, started after the plugins' set-up (so a second
  // instance never starts it). Null until then, and in tests that need none.
  // Work posted to the loop before then waits and goes to the loop at once.
  void attach_gui(std::unique_ptr<Gui> gui);
  Gui* gui() const;

  // The shell's one way onto the event loop: runs `task` there, later (never
  // inline). Any thread, also before the back end has started.
  void post_to_main(std::function<void()> task);
  void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);
  // False before the back end has started.
  bool on_main_thread() const;

  InvokeHandler invoke_handler;
  PageLoadHandler page_load_handler;
  WindowEventHandler window_event_handler;
  // Events the pages listen to, and channel messages parked for them.
  PageEvents page_events;
  ChannelStore channels;
  // Which page each web view shows (page_lifecycle.hpp).
  PageTracker pages;
  // Per web view, for the main thread only: messages that wait for its own
  // page, and the pauses before reloading a page whose process died.
  std::map<std::string, HeldMessages> held_messages;
  std::map<std::string, ReloadBackoff> reload_backoff;

  Runtime& runtime();

  // Windows by label.
  void add_window(std::shared_ptr<Window> window);
  void remove_window(const std::string& label);
  std::shared_ptr<Window> window(const std::string& label) const;
  std::vector<std::shared_ptr<Window>> all_windows() const;

  // Shell events.
  uint64_t listen(const std::string& event, EventListener listener);
  void unlisten(uint64_t id);
  void emit(const std::string& event, const std::string& payload);

  ResourceTable& resources(const std::string& webview_label);
  ResourceTable& app_resources() { return app_resources_; }
  void cleanup_before_exit();

  // Exit requests: the loop ends with `code`; `restart` starts the program again.
  enum class ExitKind { kExit, kRestart };
  void request_exit(int code, ExitKind kind);
  bool restart_requested() const { return restart_requested_; }

 private:
  mutable std::mutex mutex_;
  mutable std::mutex gui_mutex_;
  std::unique_ptr<Gui> gui_;
  struct EarlyTask {
    std::chrono::milliseconds delay;
    std::function<void()> task;
  };
  std::vector<EarlyTask> early_tasks_;
  // Hands `task` to the attached back end; gui_mutex_ held.
  void send_to_loop(std::chrono::milliseconds delay, std::function<void()> task);
  std::unique_ptr<Runtime> runtime_;
  std::map<std::string, std::shared_ptr<Window>> windows_;
  struct Listener {
    std::string event;
    std::shared_ptr<EventListener> fn;
  };
  std::map<uint64_t, Listener> listeners_;
  uint64_t next_listener_id_ = 1;
  std::map<std::string, std::unique_ptr<ResourceTable>> webview_resources_;
  ResourceTable app_resources_;
  std::atomic<bool> restart_requested_{false};
};

}  // namespace hostkit
