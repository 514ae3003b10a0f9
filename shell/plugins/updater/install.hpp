#pragma once
// Preparing and starting the Windows installer of a verified download.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/installer_arguments.hpp"
#include "shell/plugins/updater/update_handle.hpp"
#include "util/result.hpp"

namespace hostkit {

inline constexpr char kInvalidBinaryFormat[] = "invalid updater binary format";
inline constexpr char kNoBinaryInArchive[] =
    "binary for the current target not found in the archive";

// ZIP ("PK" 03 04 / 05 06 / 07 08, or the spanned-archive marker), executable
// ("MZ", an NSIS installer) or Windows Installer package (OLE compound file).
util::Result<InstallerKind> detect_installer_kind(std::span<const uint8_t> bytes);

// Six characters from A-Z, a-z, 0-9.
std::string random_folder_suffix();

// <temp>/<program>-<version>-updater-XXXXXX, a folder that did not exist before.
util::Result<std::filesystem::path> create_update_folder(
    const std::filesystem::path& temp_dir, std::string_view program_name, std::string_view version,
    const std::function<std::string()>& suffix = random_folder_suffix);

// Unpacks every entry into `folder`. Entries that would land outside it
// (absolute paths, "..", drive letters) and symbolic links refuse the whole
// archive before anything is written.
util::Status unpack_zip(std::span<const uint8_t> bytes, const std::filesystem::path& folder);

// The first entry of `folder` (file-system order) whose extension is exactly
// "exe" or "msi".
util::Result<std::pair<InstallerKind, std::filesystem::path>> find_installer_in(
    const std::filesystem::path& folder);

// Writes or unpacks the installer into a new folder; returns what to start.
util::Result<std::pair<InstallerKind, std::filesystem::path>> prepare_installer(
    std::span<const uint8_t> bytes, const std::filesystem::path& temp_dir,
    std::string_view program_name, std::string_view version);

// The steps that leave this program: starting the installer, the shell's
// clean-up and ending the process. Injectable so tests stop before them.
struct InstallerLauncher {
  std::function<std::filesystem::path()> msiexec_path;
  // Starts the installer; an error leaves the program running.
  std::function<util::Status(const InstallerCommand&)> launch;
  // The shell's clean-up, once the installer has started.
  std::function<void()> before_exit;
  // Ends the process (exit code 0) right after the clean-up.
  std::function<void()> exit_process;
};

// The launcher of the real program: platform::launch_installer and
// platform::exit_now (see install_launcher.cpp, linked by the program).
InstallerLauncher platform_installer_launcher();

struct InstallOptions {
  std::filesystem::path temp_dir;  // the user's temporary directory
  bool restart_after_install = true;
};

// Everything after a passed signature check. Returns only on failure, or
// when `launcher.exit_process` returns (tests).
util::Status install_update(const UpdateHandle& handle, std::span<const uint8_t> bytes,
                            const InstallOptions& options, const InstallerLauncher& launcher);

}  // namespace hostkit
