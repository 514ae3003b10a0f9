/*
 * Answers which policy directives the shell may extend, and renders the policy map as the header
 * text.
 */
#include <algorithm>
#include <variant>

#include "manifest/app_config.hpp"

namespace manifest {

bool AppConfig::may_modify_csp_directive(const std::string& directive) const {
  // A bool covers every directive: true forbids changes to all of them, false allows changes to
  // all.
  if (const bool* all = std::get_if<bool>(&cspUnmodifiedDirectives)) return !*all;
  const auto& names = std::get<std::vector<std::string>>(cspUnmodifiedDirectives);
  return std::find(names.begin(), names.end(), directive) == names.end();
}

std::string render_csp_policy(const std::map<std::string, std::string>& csp) {
  std::string text;
  for (const auto& [directive, sources] : csp) {
    if (!text.empty()) text += "; ";
    text += directive;
    text += ' ';
    text += sources;
  }
  return text;
}

}  // namespace manifest
