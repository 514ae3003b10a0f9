/*
 * Connects WindowStateStore to the shell's plugin hooks. setup loads the geometry file and on_exit
 * saves it, with the path built each time from the app identifier's config folder and the
 * configured file name. Created windows are handed to the store for restore or capture, and move,
 * resize and close-request events update their records.
 */
#include "shell/plugins/window_state/window_state_plugin.hpp"

#include <filesystem>

#include "platform/folders.hpp"
#include "shell/app.hpp"

namespace hostkit {
namespace {

util::Result<std::filesystem::path> geometry_file_path(const hostkit::AppHandle& app,
                                                       const std::string& file_name) {
  auto folder = platform::config_dir(app.config().identifier);
  if (!folder) return folder.error();
  // With the default settings this is the config folder joined with ".window-state.json".
  return *folder / file_name;
}

}  // namespace

WindowStatePlugin::WindowStatePlugin(WindowStateSettings settings)
    : settings_(std::move(settings)), store_(settings_.flags) {}

util::Status WindowStatePlugin::setup(hostkit::AppHandle& app, const nlohmann::json&) {
  // Nothing here stops start-up: without a usable file the cache starts empty.
  if (auto file = geometry_file_path(app, settings_.file_name)) (void)store_.load(*file);
  return {};
}

void WindowStatePlugin::on_window_created(hostkit::AppHandle&, hostkit::Window& window) {
  store_.window_created(window);
}

void WindowStatePlugin::on_window_event(hostkit::AppHandle&, hostkit::Window& window,
                                        const hostkit::WindowEvent& event) {
  using Kind = hostkit::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::Moved:
      store_.window_moved(window, event.position);
      break;
    case Kind::Resized:
      store_.window_resized(window, event.size);
      break;
    case Kind::CloseRequested:
      store_.close_requested(window);
      break;
    // Other event kinds leave the records as they are; close requests refresh from the window
    // itself rather than from event data.
    default:
      break;
  }
}

void WindowStatePlugin::on_exit(hostkit::AppHandle& app) {
  // Failures are silent: the old file stays as it was.
  if (auto file = geometry_file_path(app, settings_.file_name)) {
    (void)store_.save(*file, app.windows());
  }
}

}  // namespace hostkit
