#pragma once
// One HTTP GET with libcurl, as every updater request makes it: a fresh client
// per request, the updater's User-Agent, optional whole-request time-out,
// optional proxy (else the system's proxy settings from the environment),
// certificate and host-name checks, at most 10 redirects.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace hostkit {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpClientOptions {
  std::optional<std::chrono::milliseconds> timeout;
  // Ends the request when no bytes arrive for this long (counted from its
  // start, head and body alike).
  std::optional<std::chrono::seconds> stall_timeout;
  std::optional<std::string> proxy;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  // http:// (asked or redirected to) only when plain transport is allowed.
  bool allow_insecure_transport = false;
  std::string test_only_extra_ca_file;  // see UpdaterSettings
};

struct HttpResponseHead {
  long status = 0;
  std::optional<std::string> content_length;  // raw header value of the final response
};

// Called once with the final response's head, before any body bytes.
// Returning false ends the transfer without reading the body.
using HeadHandler = std::function<bool(const HttpResponseHead&)>;
// Called for every piece of the body; returning false ends the transfer.
using ChunkHandler = std::function<bool(std::span<const uint8_t>)>;

// The User-Agent every updater request sends.
std::string updater_user_agent();

// Sends the request; a transport failure (connection, TLS, time-out, stall,
// proxy) gives the client's error text. HTTP error statuses are not failures
// here, and neither is a handler ending the transfer.
util::Result<HttpResponseHead> http_get(const std::string& url, const HeaderList& headers,
                                        const HttpClientOptions& options,
                                        const HeadHandler& on_head, const ChunkHandler& on_chunk);

// True when `headers` already holds `name` (ASCII case-insensitive).
bool has_header(const HeaderList& headers, std::string_view name);

// Canonical reason phrase of a status code, or "" when it has none.
std::string_view reason_phrase(long status);

}  // namespace hostkit
