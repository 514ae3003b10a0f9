#pragma once
// The "updater" plugin settings, read once when the plugin is set up.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace hostkit {

enum class InstallMode { kBasicUi, kQuiet, kPassive };

// Bounds of a download, which is held in memory whole: a larger answer, or
// one that sends nothing for this long, ends the command with an error.
inline constexpr uint64_t kDownloadSizeLimit = uint64_t{1} << 30;  // 1 GiB
inline constexpr std::chrono::seconds kDownloadStallTimeout{60};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  InstallMode install_mode = InstallMode::kPassive;
  std::vector<std::string> installer_args;
  bool require_signed_version = false;
  bool allow_downgrades = false;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;

  // Fixed by the build, never read from the settings JSON; tests shorten them.
  uint64_t download_size_limit = kDownloadSizeLimit;
  std::chrono::seconds download_stall_timeout = kDownloadStallTimeout;

  // TEST ONLY: a PEM file of extra certificate authorities trusted beside the
  // system's, so tests can talk to a local HTTPS server. Never read from the
  // settings JSON; the shipped program leaves it empty.
  std::string test_only_extra_ca_file;
};

inline constexpr char kSettingsErrorPrefix[] =
    "Error deserializing 'plugins.updater' within your Hostkit configuration: ";

// Reads and checks the settings; errors carry kSettingsErrorPrefix.
util::Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& value);

}  // namespace hostkit
