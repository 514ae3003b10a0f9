/*
 * Forwards each BuiltinContext request to AppCore. This covers window lookup, manifest data, page
 * events, script evaluation in a web view's current page, shell events, and closing a per-web-view
 * resource.
 */
#include "shell/app_builtin_context.hpp"

#include "shell/app_core.hpp"
#include "shell/page_lifecycle.hpp"

namespace hostkit {

std::shared_ptr<Window> AppBuiltinContext::window(const std::string& label) {
  return core_->window(label);
}

std::vector<std::shared_ptr<Window>> AppBuiltinContext::windows() { return core_->all_windows(); }

const manifest::PackageInfo& AppBuiltinContext::package_info() const {
  return core_->manifest.package_info;
}

const manifest::AppConfig& AppBuiltinContext::config() const { return core_->manifest.config; }

PageEvents& AppBuiltinContext::page_events() { return core_->page_events; }

void AppBuiltinContext::eval(const std::string& webview_label, const std::string& script) {
  // The captured copy keeps the script alive after eval returns.
  eval_in_current_page(core_, webview_label, [script] { return script; });
}

void AppBuiltinContext::emit_to_host(const std::string& event, const nlohmann::json& payload) {
  // Listeners receive the payload as JSON text made by dump().
  core_->emit(event, payload.dump());
}

bool AppBuiltinContext::close_resource(const std::string& webview_label, uint32_t id) {
  // resources() creates an empty table for a label that had none, and the close then runs against
  // that table.
  return core_->resources(webview_label).close(id);
}

}  // namespace hostkit
