#pragma once
// The update check: asks the endpoints in order and decides whether the
// announced version is offered to this build.

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/update_handle.hpp"
#include "util/result.hpp"

namespace hostkit {

inline constexpr char kNoEndpoints[] = "Updater does not have any endpoints set.";
inline constexpr char kNoValidRelease[] = "Could not fetch a valid release JSON from the remote";
inline constexpr char kInvalidHeaderName[] = "invalid HTTP header name";
inline constexpr char kInvalidHeaderValue[] = "failed to parse header value";

struct CheckArgs {
  HeaderList headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
};

// The command's JSON arguments, checked (header names and values, proxy URL).
util::Result<CheckArgs> parse_check_args(const nlohmann::json& args);
util::Status validate_header(std::string_view name, std::string_view value);

// "{{current_version}}" and friends, percent-encoded forms first.
std::string substitute_endpoint(std::string_view endpoint, const UpdaterEnvironment& env);
// Control characters, DEL, "+" and non-ASCII bytes as %XX.
std::string escape_version(std::string_view version);

// Platform keys looked up in order.
std::vector<std::string> platform_keys(const UpdaterEnvironment& env,
                                       const std::optional<std::string>& target);

// nullopt when no update is offered.
util::Result<std::optional<UpdateHandle>> check_for_update(const UpdaterSettings& settings,
                                                           const UpdaterEnvironment& env,
                                                           const CheckArgs& args);

// HTTP client options shared by the check and the download.
HttpClientOptions client_options(const UpdaterSettings& settings,
                                 std::optional<std::chrono::milliseconds> timeout,
                                 const std::optional<std::string>& proxy);

}  // namespace hostkit
