#pragma once
// What a check that offers an update leaves for the page, and the build's
// fixed facts the check works from.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/http_client.hpp"
#include "shell/plugins/updater/rfc3339.hpp"
#include "shell/plugins/updater/updater_settings.hpp"

namespace hostkit {

// The package kind the executable was shipped in ("deb", "rpm", "appimage",
// "msi", "nsis"), or "unknown". This program ships as an NSIS installer.
inline constexpr char kInstallerKind[] = "nsis";

struct UpdaterEnvironment {
  std::string current_version;  // "0.3.1-beta"
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string installer_kind = kInstallerKind;
  std::vector<std::string> start_args;  // program path first
  std::string program_name;             // from the package information
};

struct UpdateHandle {
  std::string current_version;
  std::string version;  // announced, in normal form
  std::optional<DateTime> date;
  std::optional<std::string> body;
  std::string download_url;
  std::string signature;
  nlohmann::json raw_json;
  HeaderList headers;
  std::optional<std::string> proxy;
  std::optional<std::chrono::milliseconds> timeout;  // download time-out: none
  bool restart_after_install = true;
  InstallMode install_mode = InstallMode::kPassive;
  std::vector<std::string> installer_args;
  std::vector<std::string> start_args;  // program path first
  std::string program_name;
};

// The check's answer for a handle stored under `rid`.
nlohmann::json update_description(const UpdateHandle& handle, uint64_t rid);

}  // namespace hostkit
