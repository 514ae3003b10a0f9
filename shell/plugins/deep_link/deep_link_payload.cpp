/*
 * Checks the deep-link event payload as a JSON array of URL strings, and builds the page script
 * that raises the links again as a window event.
 */
#include "shell/plugins/deep_link/deep_link_payload.hpp"

#include <nlohmann/json.hpp>

#include "util/url.hpp"

namespace hostkit {

std::optional<std::vector<std::string>> read_deep_link_payload(std::string_view payload) {
  // The JSON reader would skip a byte-order mark, which is not white space.
  if (payload.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Parsing without exceptions gives a discarded value for bad text, which then fails the array
  // check.
  const auto json = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> urls;
  urls.reserve(json.size());
  for (const auto& item : json) {
    // One non-string or unparsable item rejects the whole payload, not just that item.
    if (!item.is_string()) return std::nullopt;
    auto url = util::Url::parse(item.get_ref<const std::string&>());
    if (!url) return std::nullopt;
    urls.push_back(url->href());
  }
  return urls;
}

// compact_list is pasted in unescaped, so it has to be valid JSON already, such as
// compact_json_list gives.
std::string deep_link_event_script(std::string_view compact_list) {
  std::string script = "window.dispatchEvent(new CustomEvent('lx:deep-link', { detail: ";
  script += compact_list;
  script += " }))";
  return script;
}

}  // namespace hostkit
