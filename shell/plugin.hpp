#pragma once
// A shell plugin: named, set up once in registration order during the
// application's build, then told about windows, page commands and exit.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/invoke.hpp"
#include "shell/window.hpp"
#include "util/result.hpp"

namespace hostkit {

class AppHandle;

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name under which its commands are addressed ("plugin:<name>|<cmd>")
  // and its settings are found in AppConfig.plugins.
  virtual std::string name() const = 0;

  // Runs once during the build, in registration order. `settings` is the
  // plugin's entry of AppConfig.plugins, or null. An error stops start-up.
  virtual util::Status setup(AppHandle& app, const nlohmann::json& settings) { return {}; }

  // Scripts put into every page, before the page's own scripts run.
  virtual std::vector<std::string> page_scripts() const { return {}; }

  // A granted command of this plugin ("plugin:<name>|<command>"). Answer
  // through request.responder, now or later from any thread. Return false
  // when the plugin has no such command (the shell answers for it).
  virtual bool handle_command(AppHandle& app, const std::string& command, InvokeRequest& request) {
    return false;
  }

  // Right after the shell created a window (still hidden), on the event loop.
  virtual void on_window_created(AppHandle& app, Window& window) {}
  virtual void on_window_event(AppHandle& app, Window& window, const WindowEvent& event) {}
  // The event loop ended normally (not on a fail-fast stop or a direct exit).
  virtual void on_exit(AppHandle& app) {}
};

}  // namespace hostkit
