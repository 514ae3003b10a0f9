/*
 * Builds what each web view is set up with: an init script joining every plugin's page scripts
 * with its labels and invoke key, the address its page opens at, and the handler for the command
 * scheme. The handler holds the core only weakly. It fills in the request's window label and
 * parses the request against the invoke key. When parsing yields a response it answers at once;
 * otherwise it passes the command to route_page_command with a callback that formats the answer.
 */
#include "shell/webview_setup.hpp"

#include "shell/app_core.hpp"
#include "shell/command_router.hpp"
#include "shell/ipc_protocol.hpp"
#include "shell/page_scripts.hpp"
#include "shell/z85.hpp"

namespace hostkit {

std::string init_script_for(AppCore& core, const std::string& window_label,
                            const std::string& webview_label, const std::string& invoke_key) {
  std::vector<std::string> plugin_scripts;
  for (const auto& plugin : core.plugins) {
    for (auto& script : plugin->page_scripts()) plugin_scripts.push_back(std::move(script));
  }
  PageScriptContext context;
  context.invoke_key = invoke_key;
  context.window_label = window_label;
  context.webview_label = webview_label;
  return build_init_script(context, plugin_scripts);
}

std::string start_url_for(const manifest::WindowSettings& settings) {
  if (settings.url.kind == manifest::WindowUrl::Kind::External) return settings.url.value;
  std::string path = settings.url.value;
  // A path without a leading slash gets one, so "index.html" becomes "/index.html" and "" becomes
  // "/" after the asset origin.
  if (path.empty() || path[0] != '/') path = "/" + path;
  return std::string(hostkit::kAssetOrigin) + path;
}

hostkit::SchemeHandler make_command_scheme_handler(std::shared_ptr<AppCore> core,
                                                   std::string invoke_key) {
  // Held weakly so the handler does not keep the core alive; once the core is gone a request
  // returns without respond ever being called.
  std::weak_ptr<AppCore> weak = core;
  return [weak, invoke_key](hostkit::SchemeRequest&& request, hostkit::SchemeResponder respond) {
    auto core = weak.lock();
    if (!core) return;
    // The window label comes from the web view that sent the request; when that view is not found,
    // the request keeps the label it arrived with.
    if (auto webview = AppHandle(core).get_webview(request.webview_label))
      request.window_label = webview->window_label();
    // The body and headers move into the command; the labels and the address
    // stay in `request` for make_invoke_request.
    auto outcome =
        hostkit::parse_ipc_request(std::move(request), invoke_key, hostkit::kAssetOrigin);
    if (auto* immediate = std::get_if<SchemeResponse>(&outcome)) {
      respond(std::move(*immediate));
      return;
    }
    auto& parsed = std::get<hostkit::ParsedCommand>(outcome);
    // Only a caller of the local origin has its origin passed on to format_answer; any other
    // caller gets an empty string there.
    const std::string allow_origin =
        parsed.origin == manifest::CallerOrigin::Local ? parsed.caller_origin : std::string();
    auto invoke = hostkit::make_invoke_request(
        std::move(parsed), request, [respond, allow_origin](bool ok, nlohmann::json value) {
          respond(hostkit::format_answer(ok, std::move(value), allow_origin));
        });
    route_page_command(core, std::move(invoke));
  };
}

}  // namespace hostkit
