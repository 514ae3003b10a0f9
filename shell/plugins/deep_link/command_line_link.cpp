/*
 * Finds a deep link on a command line: exactly one argument after the program path, parsed as a
 * URL whose scheme is in the list.
 */
#include "shell/plugins/deep_link/command_line_link.hpp"

#include <algorithm>

#include "util/url.hpp"

namespace hostkit {

std::optional<std::string> command_line_deep_link(const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& schemes) {
  if (arguments.size() != 2) return std::nullopt;
  auto url = util::Url::parse(arguments[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url->scheme()) == schemes.end())
    return std::nullopt;
  return url->href();
}

}  // namespace hostkit
