#pragma once
// Picks a deep link out of a program's command line.

#include <optional>
#include <string>
#include <vector>

namespace hostkit {

// `arguments` starts with the program path. A deep link is exactly one
// further argument that parses as an absolute URL whose (lower-cased) scheme
// is one of `schemes`, byte for byte. Gives that URL's serialised text.
std::optional<std::string> command_line_deep_link(const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& schemes);

}  // namespace hostkit
