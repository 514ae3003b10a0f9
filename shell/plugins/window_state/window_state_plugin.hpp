#pragma once
// The shell plugin "window-state": a window comes back with the size,
// position and maximized/fullscreen state it had when the program last ended.

#include <string>

#include "shell/plugin.hpp"
#include "shell/plugins/window_state/geometry_flags.hpp"
#include "shell/plugins/window_state/window_state_store.hpp"

namespace hostkit {

struct WindowStateSettings {
  GeometryFlags flags = kHostGeometryFlags;
  std::string file_name = ".window-state.json";
};

class WindowStatePlugin : public hostkit::Plugin {
 public:
  explicit WindowStatePlugin(WindowStateSettings settings = {});

  std::string name() const override { return "window-state"; }
  util::Status setup(hostkit::AppHandle& app, const nlohmann::json& settings) override;
  void on_window_created(hostkit::AppHandle& app, hostkit::Window& window) override;
  void on_window_event(hostkit::AppHandle& app, hostkit::Window& window,
                       const hostkit::WindowEvent& event) override;
  void on_exit(hostkit::AppHandle& app) override;

  WindowStateStore& store() { return store_; }

 private:
  WindowStateSettings settings_;
  WindowStateStore store_;
};

}  // namespace hostkit
