/*
 * Routes each page command. It first checks the command against the manifest's permissions, then
 * sends plugin:group|command names to the channel fetch, the built-in groups or a registered
 * plugin, and sends any other name to the host's invoke handler. A request that no handler takes
 * is rejected here with a not-found message.
 */
#include "shell/command_router.hpp"

#include "shell/app_builtin_context.hpp"
#include "shell/app_core.hpp"
#include "shell/builtin/builtin_context.hpp"
#include "shell/channels.hpp"
#include "shell/ipc_protocol.hpp"

namespace hostkit {
namespace {

// Copies the request's command, origin, labels and page URL into the input that the permission
// check reads.
manifest::CommandCheck check(const AppCore& core, const InvokeRequest& request) {
  manifest::CommandCheckInput input;
  input.command = request.command;
  input.origin = request.origin;
  input.window_label = request.window_label;
  input.webview_label = request.webview_label;
  input.page_url = request.page_url;
  return manifest::check_page_command(core.manifest.permissions, input);
}

void route_plugin_command(const std::shared_ptr<AppCore>& core, InvokeRequest& request,
                          const hostkit::PluginCommand& name) {
  // The channel fetch is matched on the full command string before the built-in groups are tried.
  if (request.command == kChannelFetchCommand) {
    core->channels.handle_fetch(request);
    return;
  }
  const std::string& group = name.group;
  const std::string& command = name.command;
  AppBuiltinContext context(core);
  if (handle_builtin_command(context, group, command, request)) return;
  AppHandle app(core);
  if (Plugin* plugin = app.plugin(group)) {
    // A plugin that returns false after answering keeps its own answer; only an unanswered request
    // gets the not-found rejection.
    if (!plugin->handle_command(app, command, request) && !request.responder.answered())
      request.responder.reject("Command " + request.command + " not found");
    return;
  }
  request.responder.reject("plugin " + group + " not found");
}

}  // namespace

void route_page_command(const std::shared_ptr<AppCore>& core, InvokeRequest request) {
  // The grants decide every command, the channel's own and the
  // application's included.
  auto verdict = check(*core, request);
  if (!verdict.allowed) {
    request.responder.reject(verdict.refusal);
    return;
  }
  request.granted_by = std::move(verdict.granted_by);
  if (auto plugin_command = hostkit::split_plugin_command(request.command)) {
    route_plugin_command(core, request, *plugin_command);
    return;
  }
  const std::string name = request.command;
  AppHandle app(core);
  // When no handler is set, taken is false and the command is rejected as not found.
  const bool taken = core->invoke_handler && core->invoke_handler(app, request);
  if (!taken) {
    // The host released the request without answering; the shell answers.
    request.responder.reject("Command " + name + " not found");
  }
}

}  // namespace hostkit
