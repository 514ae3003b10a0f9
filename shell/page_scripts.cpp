/*
 * Builds the page scripts by copying embedded script texts and replacing named placeholders with
 * JSON from script_json, and builds the short calls that run page callbacks. fill_placeholder
 * replaces only the first occurrence and leaves the script unchanged when the placeholder is
 * missing. Every value spliced in goes through script_json, apart from the boolean flag, the
 * message text and payload text that the caller has already written as JSON.
 */
#include "shell/page_scripts.hpp"

#include "shell/scripts/embedded_scripts.hpp"

namespace hostkit {
namespace {

void fill_placeholder(std::string& script, const std::string& placeholder,
                      const std::string& text) {
  const size_t at = script.find(placeholder);
  if (at != std::string::npos) script.replace(at, placeholder.size(), text);
}

}  // namespace

std::string script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string internals_script(const PageScriptContext& context) {
  const nlohmann::json config = {{"key", context.invoke_key},
                                 {"ipcBase", context.ipc_base},
                                 {"windowLabel", context.window_label},
                                 {"webviewLabel", context.webview_label}};
  std::string script = embedded_scripts::kInternals;
  fill_placeholder(script, "__HOSTKIT_CONFIG__", script_json(config));
  return script;
}

std::string command_bridge_script(const std::string& origin, const std::string& ipc_base,
                                  const std::string& handler) {
  const nlohmann::json settings = {{"origin", origin}, {"ipcBase", ipc_base}, {"handler", handler}};
  std::string script = embedded_scripts::kCommandBridge;
  fill_placeholder(script, "__HOSTKIT_BRIDGE__", script_json(settings));
  return script;
}

std::string drag_region_script() { return embedded_scripts::kDragRegion; }
std::string opener_click_script() { return embedded_scripts::kOpenerClick; }
std::string dialog_script() { return embedded_scripts::kDialog; }

std::string build_init_script(const PageScriptContext& context,
                              const std::vector<std::string>& plugin_scripts) {
  std::string script = internals_script(context);
  // Each plugin script starts on its own line after the internals script.
  for (const auto& plugin_script : plugin_scripts) script += "\n" + plugin_script;
  script += "\n" + drag_region_script();
  return script;
}

std::string own_page_message_script(const std::string& message, const std::string& origin,
                                    PageReadiness readiness) {
  const size_t separator = origin.find("://");
  const std::string protocol = origin.substr(0, separator) + ":";
  const std::string host = separator == std::string::npos ? "" : origin.substr(separator + 3);
  std::string script = embedded_scripts::kOwnPageMessage;
  fill_placeholder(script, "__HOSTKIT_PROTOCOL__", script_json(protocol));
  fill_placeholder(script, "__HOSTKIT_HOST__", script_json(host));
  fill_placeholder(script, "__HOSTKIT_WHEN_LOADED__",
                   readiness == PageReadiness::Loaded ? "true" : "false");
  // Last, so that nothing in the message is taken for a placeholder.
  fill_placeholder(script, "__HOSTKIT_MESSAGE__", message + "\n");
  return script;
}

std::string callback_script(uint32_t callback_id, const nlohmann::json& payload) {
  return callback_script_json(callback_id, script_json(payload));
}

// payload_json is spliced in as it is, so it must already be valid JSON text.
std::string callback_script_json(uint32_t callback_id, std::string_view payload_json) {
  // Example: callback 7 with payload {"a":1} gives window.__HOSTKIT_INTERNALS__.runCallback(7,
  // {"a":1});
  std::string script = "window.__HOSTKIT_INTERNALS__.runCallback(" + std::to_string(callback_id);
  script += ", ";
  script += payload_json;
  script += ");";
  return script;
}

}  // namespace hostkit
