#pragma once
// Host parsing of URLs: domains, IPv4 and IPv6 addresses, opaque hosts.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace util {

enum class HostKind { Special, Opaque };

// Parses the host text of a URL (still percent-encoded, IPv6 in brackets)
// and gives its serialised form: a lower-case ASCII domain, a dotted IPv4
// address, "[" IPv6 "]", or an opaque host for non-special schemes.
Result<std::string> parse_url_host(std::string_view input, HostKind kind);

// The domain-to-ASCII step (UTS 46, non-strict): non-ASCII domains and
// "xn--" labels go through IDNA; other ASCII domains are lower-cased.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace util
