/*
 * Finds a web view by label among the windows, and routes a built-in command group to its handler
 * through a fixed name table. A group missing from the table returns false so that the caller can
 * try plugins. A known group whose handler declines the command is rejected here, so every request
 * for a known group gets an answer.
 */
#include <map>

#include "shell/builtin/builtin_context.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit {

std::shared_ptr<Webview> BuiltinContext::webview(const std::string& label) {
  for (const auto& window : windows()) {
    auto webview = window->webview();
    if (webview && webview->label() == label) return webview;
  }
  return nullptr;
}

bool handle_builtin_command(BuiltinContext& context, const std::string& group,
                            const std::string& command, InvokeRequest& request) {
  using Handler = bool (*)(BuiltinContext&, const std::string&, InvokeRequest&);
  static const std::map<std::string, Handler> groups = {
      {"app", hostkit::handle_app_command},
      {"event", hostkit::handle_event_command},
      {"image", hostkit::handle_image_command},
      {"menu", hostkit::handle_menu_command},
      {"path", hostkit::handle_path_command},
      {"resources", hostkit::handle_resources_command},
      {"webview", hostkit::handle_webview_command},
      {"window", hostkit::handle_window_command},
  };
  auto it = groups.find(group);
  if (it == groups.end()) return false;
  // Handlers return false without answering, so this rejection is the only answer an unknown
  // command in a known group receives, e.g. "Command plugin:path|foo not found".
  if (!it->second(context, command, request))
    request.responder.reject("Command plugin:" + group + "|" + command + " not found");
  return true;
}

}  // namespace hostkit
