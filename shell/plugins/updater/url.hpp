#pragma once
// The updater's URLs: endpoints, proxies and download addresses are parsed by
// the WHATWG URL Standard, like every other URL the program reads.
//
// The scheme rule: the updater fetches only `https`, or `http` as well when
// plain transport is allowed (`dangerousInsecureTransportProtocol`). The
// transfer enforces it again for redirects.

#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/url.hpp"

namespace hostkit {

// Absolute URLs only; the error is the parser's text.
util::Result<util::Url> parse_url(std::string_view text);

// Whether the updater may fetch `url` under the scheme rule above.
bool fetchable(const util::Url& url, bool allow_insecure_transport);

// A download address from an update manifest, checked against the scheme
// rule; every other scheme (file, ftp, data, ...) is refused. Gives the
// serialised URL, which is what gets fetched, so the transfer never reads the
// text differently from this check.
util::Result<std::string> check_download_url(std::string_view text, bool allow_insecure_transport);

}  // namespace hostkit
