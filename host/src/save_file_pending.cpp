// Stands in until the native save lands.
#include "host/src/save_file.hpp"

namespace host {
void start_lx_save_file(hostkit::AppHandle, hostkit::InvokeRequest request) {
  request.responder.reject("lx_save_file is not available yet");
}
}  // namespace host
