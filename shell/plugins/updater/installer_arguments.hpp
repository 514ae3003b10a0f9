#pragma once
// Command lines for the Windows installers: the NSIS installer's switches
// and msiexec's, with the two quoting rules for the program's own arguments.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/updater_settings.hpp"

namespace hostkit {

enum class InstallerKind { kZip, kNsis, kMsi };

// Standard Windows quoting, with "/" also calling for quotes.
std::string nsis_escape_argument(std::string_view arg);
// msiexec property quoting (doubled double quotes).
std::string msi_escape_argument(std::string_view arg);

struct InstallerCommand {
  std::filesystem::path file;           // what is started
  std::vector<std::string> parameters;  // in order
  std::string parameter_text() const;   // joined with single spaces
};

// `start_args` excludes the program path. `installer` is the written
// installer or package; `msiexec` the file that starts packages.
InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer,
                                   const std::filesystem::path& msiexec, InstallMode mode,
                                   const std::vector<std::string>& installer_args,
                                   const std::vector<std::string>& start_args, bool restart);

}  // namespace hostkit
