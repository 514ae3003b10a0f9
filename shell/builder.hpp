#pragma once
// The application builder: plugins in registration order, the host's
// handlers, then build and run.

#include <functional>
#include <memory>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "shell/app_core.hpp"
#include "shell/gui.hpp"
#include "shell/plugin.hpp"
#include "util/result.hpp"

namespace hostkit {

// A built application whose event loop has not run yet.
class App {
 public:
  explicit App(std::shared_ptr<AppCore> core, SetupHandler setup, std::string invoke_key)
      : core_(std::move(core)), setup_(std::move(setup)), invoke_key_(std::move(invoke_key)) {}
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop: creates the windows, runs the set-up step, serves
  // until the loop ends, then runs the exit event and the clean-up before
  // exit. Returns the loop's exit code.
  int run_loop();

 private:
  std::shared_ptr<AppCore> core_;
  SetupHandler setup_;
  std::string invoke_key_;
};

class Builder {
 public:
  // `make_gui` makes the back end when the application is built.
  explicit Builder(GuiFactory make_gui);

  // Only appends; nothing of the plugin runs before run().
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_page_load(PageLoadHandler handler);
  // Window events, after the plugins have seen them; on the event loop.
  Builder& on_window_event(WindowEventHandler handler);
  Builder& setup(SetupHandler handler);

  // Builds the application: built-in groups, then each plugin's set-up in
  // registration order (an error stops the build).
  util::Result<std::unique_ptr<App>> build(manifest::AppManifest manifest);

  // Builds and runs the event loop. Returns only when the build fails;
  // otherwise the process ends when the loop has ended (and the program is
  // started again when a restart was asked for).
  util::Error run(manifest::AppManifest manifest);

 private:
  GuiFactory make_gui_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  PageLoadHandler page_load_handler_;
  WindowEventHandler window_event_handler_;
  SetupHandler setup_handler_;
  // The per-process key of the page-command channel (20 Z85 characters).
  std::string invoke_key_;
};

}  // namespace hostkit
