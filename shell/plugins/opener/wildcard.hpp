#pragma once
// Wildcard patterns for the opener's URL scope: `*` matches any run of
// characters ("/" included), `?` one character, `[...]` one of a class
// (`[!...]` or `[^...]` negated, `a-z` ranges), `\` escapes the next one.

#include <string>
#include <string_view>

namespace hostkit::opener {

bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace hostkit::opener
