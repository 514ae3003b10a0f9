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

// A download address from an update manifest: https, or http only when plain
// transport is allowed (`dangerousInsecureTransportProtocol`), as for the
// endpoints; every other scheme (file, ftp, ...) is refused.
util::Status check_download_url(std::string_view text, bool allow_insecure_transport);

}  // namespace updater
