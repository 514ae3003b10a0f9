#pragma once
// The opener's URL scope: an address opens only when it matches an allowed
// {"url": pattern} entry and no denied one (denials win).

#include <functional>
#include <string>

#include "manifest/page_command_grants.hpp"
#include "util/result.hpp"

namespace hostkit {

inline constexpr char kNotAllowedPrefix[] = "Not allowed to open url ";

bool url_allowed(const manifest::Scope& scope, const std::string& url);

// Checks `url` against the scope, then hands it to `open`.
util::Status open_url_in_scope(const manifest::Scope& scope, const std::string& url,
                               const std::function<util::Status(const std::string&)>& open);

}  // namespace hostkit
