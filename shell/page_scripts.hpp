#pragma once
// The scripts the shell puts into every page before the page's own scripts:
// the command channel (__HOSTKIT_INTERNALS__), the drag-region script and the
// plugins' scripts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

struct PageScriptContext {
  std::string invoke_key;
  std::string window_label;
  std::string webview_label;
  std::string ipc_base = "ipc://localhost/";
};

std::string internals_script(const PageScriptContext& context);
// The bridge that carries the JSON commands of a top-frame page of `origin`
// as script messages to the handler named `handler`; they are answered as
// requests of `ipc_base` + the command. Runs in a script world of its own.
std::string command_bridge_script(const std::string& origin, const std::string& ipc_base,
                                  const std::string& handler);
std::string drag_region_script();
std::string opener_click_script();
std::string dialog_script();

// The whole init script of a web view: the channel first, then the plugins'
// scripts in registration order, then the drag-region script.
std::string build_init_script(const PageScriptContext& context,
                              const std::vector<std::string>& plugin_scripts);

// Whether a message for the own page may run in a page still loading.
enum class PageReadiness { Any, Loaded };

// `message` (a script) wrapped to run only in a page of `origin` ("scheme://
// host") and, for Loaded, only once that page has completely loaded. The
// wrapper's value is true when the message ran.
std::string own_page_message_script(const std::string& message, const std::string& origin,
                                    PageReadiness readiness);

// A script that hands `payload` to the page callback `callback_id`.
std::string callback_script(uint32_t callback_id, const nlohmann::json& payload);
// The same for a payload already written as JSON text (by script_json).
std::string callback_script_json(uint32_t callback_id, std::string_view payload_json);

// JSON text safe to splice into a script (ASCII only, never fails).
std::string script_json(const nlohmann::json& value);

}  // namespace hostkit
