#pragma once
// The "updater" plugin settings, read once when the plugin is set up.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace updater {

enum class InstallMode { kBasicUi, kQuiet, kPassive };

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

  // TEST ONLY: a PEM file of extra certificate authorities trusted beside the
  // system's, so tests can talk to a local HTTPS server. Never read from the
  // settings JSON; the shipped program leaves it empty.
  std::string test_only_extra_ca_file;
};

inline constexpr char kSettingsErrorPrefix[] =
    "Error deserializing 'plugins.updater' within your Hostkit configuration: ";

// Reads and checks the settings; errors carry kSettingsErrorPrefix.
util::Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& value);

}  // namespace updater
