/*
 * Decides whether the opener may open a URL, using the allow and deny lists of a manifest scope;
 * each list holds JSON entries with a url wildcard.
 */
#include "shell/plugins/opener/opener_scope.hpp"

#include "manifest/wildcard.hpp"

namespace hostkit {

namespace {

// Entries that are not objects, that lack a string url, or whose pattern does not compile are
// skipped rather than treated as errors.
bool any_matches(const std::vector<nlohmann::json>& entries, const std::string& url) {
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    auto pattern = entry.find("url");
    if (pattern == entry.end() || !pattern->is_string()) continue;
    const auto compiled =
        manifest::WildcardPattern::compile(pattern->get_ref<const std::string&>());
    if (compiled.ok() && compiled->matches(url)) return true;
  }
  return false;
}

}  // namespace

bool url_allowed(const manifest::Scope& scope, const std::string& url) {
  // Deny is checked first, so a URL that matches both lists is refused; an empty allow list
  // refuses everything.
  if (any_matches(scope.deny, url)) return false;
  return any_matches(scope.allow, url);
}

util::Status open_url_in_scope(const manifest::Scope& scope, const std::string& url,
                               const std::function<util::Status(const std::string&)>& open) {
  if (!url_allowed(scope, url)) return util::make_error(kNotAllowedPrefix + url);
  return open(url);
}

}  // namespace hostkit
