/*
 * Answers the process commands: restart hands over to app.restart, and exit ends the program with
 * a code read from the body.
 */
#include "shell/plugins/process/process_plugin.hpp"

#include "shell/app.hpp"

namespace hostkit {

bool ProcessPlugin::handle_command(AppHandle& app, const std::string& command,
                                   InvokeRequest& request) {
  if (command == "restart") {
    // No answer: the process ends and a new one starts.
    app.restart();
    return true;
  }
  if (command == "exit") {
    // The code stays 0 when the body is not JSON, is not an object, or has no integer code.
    int code = 0;
    if (request.body.is_json() && request.body.json().is_object()) {
      const auto& args = request.body.json();
      if (auto it = args.find("code"); it != args.end() && it->is_number_integer())
        code = it->get<int>();
    }
    app.exit(code);
    return true;
  }
  return false;
}

}  // namespace hostkit
