#pragma once
// URL parsing for endpoints, download addresses and proxies (libcurl's URL API).

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace updater {

struct ParsedUrl {
  std::string text;    // normalized full URL
  std::string scheme;  // lower case
};

// Absolute URLs only; the error is the parser's text.
util::Result<ParsedUrl> parse_url(std::string_view text);

}  // namespace updater
