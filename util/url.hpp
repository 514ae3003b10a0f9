#pragma once
// URL parsing and serialisation after the WHATWG URL Standard.
//
// Parses absolute URLs (and, given a base, relative references) into their
// components and serialises them back. Hosts are validated and normalised:
// domains through IDNA (UTS 46), IPv4 in all its number forms, IPv6 with
// compression, and opaque hosts of non-special schemes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace util {

class Url {
 public:
  // Parses `input` as a URL, relative to `base` when one is given. Leading
  // and trailing C0 controls and spaces are stripped, and every tab and
  // newline inside is dropped, as browsers do. Invalid UTF-8 is read with
  // U+FFFD in place of each bad sequence.
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  // The serialised form ("href").
  std::string href() const;

  // Lower-case scheme without the ":".
  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialised host: a domain, a dotted IPv4 address, an IPv6 address in
  // brackets, an opaque host, or empty. Absent for URLs without authority.
  const std::optional<std::string>& host() const { return host_; }
  // The port, unless absent or the scheme's default.
  std::optional<uint16_t> port() const { return port_; }
  // The path as serialised ("/a/b", or the opaque text of "mailto:x").
  std::string path() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The filesystem path a "file:" URL names, percent-decoded. Any other
// scheme, and file URLs that name no local path, fail.
Result<std::filesystem::path> url_to_file_path(const Url& url);
Result<std::filesystem::path> url_to_file_path(std::string_view url_text);

}  // namespace util
