#include <string_view>

#include "host/src/invoke_handler.hpp"
#include "host/src/save_file.hpp"
#include "host/src/set_background.hpp"

namespace host {

bool dispatch_host_command(hostkit::InvokeRequest& request, hostkit::Window* caller,
                           const std::function<void(hostkit::InvokeRequest&&)>& start_save) {
  // Byte for byte, length included: no case folding, trimming or prefixes.
  const std::string_view name = request.command;
  if (name == kSetBackgroundCommand) {
    lx_set_background(caller, request);
    return true;
  }
  if (name == kSaveFileCommand) {
    start_save(std::move(request));
    return true;
  }
  return false;
}

}  // namespace host
