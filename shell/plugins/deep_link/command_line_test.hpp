#pragma once
// Picks a deep link out of a program's command line.

#include <optional>
#include <span>
#include <string>

namespace hostkit::deep_link {

// `arguments` starts with the program path. A deep link is exactly one
// further argument that parses as an absolute URL whose (lower-cased) scheme
// is one of `schemes`, byte for byte. Gives that URL's serialised text.
std::optional<std::string> deep_link_from_command_line(std::span<const std::string> arguments,
                                                       std::span<const std::string> schemes);

}  // namespace hostkit::deep_link
