/*
 * Looks up the calling window by label, which may be null, and dispatches, sending save requests
 * to start_lx_save_file.
 */
#include "host/src/invoke_handler.hpp"

#include "host/src/save_file.hpp"

namespace host {

bool app_invoke_handler(hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  auto window = app.get_window(request.window_label);
  return dispatch_host_command(request, window.get(), [&app](hostkit::InvokeRequest&& moved) {
    start_lx_save_file(app, std::move(moved));
  });
}

}  // namespace host
