/*
 * Finds a deep link on a command line, taking spans rather than vectors: one argument after the
 * program path, parsed as a URL whose scheme is listed.
 */
#include "shell/plugins/deep_link/command_line_test.hpp"

#include <algorithm>

#include "util/url.hpp"

namespace hostkit::deep_link {

std::optional<std::string> deep_link_from_command_line(std::span<const std::string> arguments,
                                                       std::span<const std::string> schemes) {
  if (arguments.size() != 2) return std::nullopt;
  auto url = util::Url::parse(arguments[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url->scheme()) == schemes.end())
    return std::nullopt;
  // The result is the parser's serialised href, not the argument as it was typed.
  return url->href();
}

}  // namespace hostkit::deep_link
