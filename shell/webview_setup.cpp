#include "shell/webview_setup.hpp"

#include <atomic>

#include "platform/freed_memory.hpp"
#include "shell/app_core.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/command_router.hpp"
#include "shell/ipc_protocol.hpp"
#include "shell/page_scripts.hpp"
#include "shell/z85.hpp"

namespace hostkit {
namespace {

// The path part of an address: after "scheme://authority", before "?" or "#".
std::string url_path(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : url.find('/', start + 3);
  if (start == std::string::npos) return "/";
  const size_t end = url.find_first_of("?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The stored file for `path`, or 404 with the reason.
hostkit::SchemeResponse asset_answer(const AppCore& core, const std::string& path) {
  auto served = hostkit::serve_embedded_asset(*core.manifest.assets, core.manifest.config, path);
  hostkit::SchemeResponse response;
  if (!served) {
    response.status = 404;
    response.content_type = "text/plain";
    const std::string& text = served.error_message();
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.status = served->status;
  response.content_type = std::move(served->content_type);
  for (auto& [name, value] : served->headers) response.headers[name] = std::move(value);
  response.body = std::move(served->body);
  return response;
}

}  // namespace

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
  if (path.empty() || path[0] != '/') path = "/" + path;
  return std::string(hostkit::kAssetOrigin) + path;
}

hostkit::SchemeHandler make_asset_scheme_handler(std::shared_ptr<AppCore> core) {
  std::weak_ptr<AppCore> weak = core;
  // Large answers on the workers, not yet answered.
  auto decoding = std::make_shared<std::atomic<unsigned>>(0);
  return [weak, decoding](hostkit::SchemeRequest&& request, hostkit::SchemeResponder respond) {
    auto core = weak.lock();
    if (!core) return;
    std::string path = url_path(request.url);
    if (hostkit::asset_served_inline(*core->manifest.assets, path)) {
      respond(asset_answer(*core, path));
      return;
    }
    // Decoding a large file takes a while: off the receiving thread.
    decoding->fetch_add(1);
    core->runtime().spawn([core, decoding, path = std::move(path), respond = std::move(respond)] {
      respond(asset_answer(*core, path));
      // The burst of large files is over: what the decoders used on the
      // workers' heaps goes back to the system instead of staying with
      // threads that may not decode again.
      if (decoding->fetch_sub(1) == 1) platform::return_freed_memory();
    });
  };
}

hostkit::SchemeHandler make_command_scheme_handler(std::shared_ptr<AppCore> core,
                                                   std::string invoke_key) {
  std::weak_ptr<AppCore> weak = core;
  return [weak, invoke_key](hostkit::SchemeRequest&& request, hostkit::SchemeResponder respond) {
    auto core = weak.lock();
    if (!core) return;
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
