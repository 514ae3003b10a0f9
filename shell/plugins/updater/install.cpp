/*
 * Turns a verified download into a running installer and then ends this program. prepare_installer
 * sniffs the bytes' kind and makes a new temp folder with a random suffix. It then either writes
 * the bytes there under a fixed installer name or unpacks a ZIP and picks the first .exe or .msi
 * at its top level. install_update builds the command line from the update handle and hands it to
 * the injected launcher, whose clean-up and exit steps run only after a successful start.
 */
#include "shell/plugins/updater/install.hpp"

#include <array>
#include <cstring>
#include <fstream>
#include <random>

namespace hostkit {
namespace {

// False for any input shorter than the prefix, an empty span included.
bool starts_with(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

util::Status write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Truncates any existing file. When opening fails the write is skipped, and the stream's failed
  // state reports the error below.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  // Flushing makes buffered write errors show up before the function returns; the message is
  // errno's text.
  if (!out || !out.flush()) return util::make_error(std::string(std::strerror(errno)));
  return {};
}

}  // namespace

util::Result<InstallerKind> detect_installer_kind(std::span<const uint8_t> bytes) {
  // ZIP markers are tested first, then the executable and package signatures; anything else, empty
  // input included, is rejected.
  if (starts_with(bytes, {'P', 'K', 0x03, 0x04}) || starts_with(bytes, {'P', 'K', 0x05, 0x06}) ||
      starts_with(bytes, {'P', 'K', 0x07, 0x08}) ||
      starts_with(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}))
    return InstallerKind::kZip;
  if (starts_with(bytes, {'M', 'Z'})) return InstallerKind::kNsis;
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
    return InstallerKind::kMsi;
  return util::make_error(kInvalidBinaryFormat);
}

std::string random_folder_suffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once per thread from random_device, so threads never share engine state.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // sizeof counts the terminating NUL, so the top index is 61 and only the 62 listed characters
  // can be picked.
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string out(6, ' ');
  for (auto& c : out) c = kChars[pick(engine)];
  return out;
}

util::Result<std::filesystem::path> create_update_folder(
    const std::filesystem::path& temp_dir, std::string_view program_name, std::string_view version,
    const std::function<std::string()>& suffix) {
  std::string prefix = std::string(program_name) + "-" + std::string(version) + "-updater-";
  // An existing name makes create_directory return false with no error, so the loop tries a new
  // suffix; any real error ends it.
  while (true) {
    auto name = prefix + suffix();
    // Built from a u8string so the name is read as UTF-8 rather than in the narrow system
    // encoding.
    auto path = temp_dir / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::error_code ec;
    // create_directory reports false without error when the name exists.
    if (std::filesystem::create_directory(path, ec)) return path;
    if (ec) return util::make_error(ec.message());
  }
}

util::Result<std::pair<InstallerKind, std::filesystem::path>> find_installer_in(
    const std::filesystem::path& folder) {
  std::error_code ec;
  // Only the folder's top level is searched; an iteration error stops the loop and is reported
  // below instead of "not found".
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    auto extension = it->path().extension();
    if (extension == ".exe") return std::pair{InstallerKind::kNsis, it->path()};
    if (extension == ".msi") return std::pair{InstallerKind::kMsi, it->path()};
  }
  if (ec) return util::make_error(ec.message());
  return util::make_error(kNoBinaryInArchive);
}

util::Result<std::pair<InstallerKind, std::filesystem::path>> prepare_installer(
    std::span<const uint8_t> bytes, const std::filesystem::path& temp_dir,
    std::string_view program_name, std::string_view version) {
  auto kind = detect_installer_kind(bytes);
  if (!kind) return std::move(kind).error();
  auto folder = create_update_folder(temp_dir, program_name, version);
  if (!folder) return std::move(folder).error();

  // A ZIP is unpacked and searched. Any other kind is written as one file named
  // <program>-<version>-installer with its kind's extension, e.g. app-1.2.0-installer.msi.
  if (*kind == InstallerKind::kZip) {
    if (auto status = unpack_zip(bytes, *folder); !status) return std::move(status).error();
    return find_installer_in(*folder);
  }
  std::string name = std::string(program_name) + "-" + std::string(version) + "-installer" +
                     (*kind == InstallerKind::kMsi ? ".msi" : ".exe");
  auto path = *folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  if (auto status = write_file(path, bytes); !status) return std::move(status).error();
  return std::pair{*kind, path};
}

util::Status install_update(const UpdateHandle& handle, std::span<const uint8_t> bytes,
                            const InstallOptions& options, const InstallerLauncher& launcher) {
  auto installer = prepare_installer(bytes, options.temp_dir, handle.program_name, handle.version);
  if (!installer) return std::move(installer).error();

  // Element 0 of the handle's start arguments is dropped because the command takes arguments
  // without the program path; with one element or none the list stays empty.
  std::vector<std::string> start_args;
  if (handle.start_args.size() > 1)
    start_args.assign(handle.start_args.begin() + 1, handle.start_args.end());
  // msiexec's path is asked for only for packages; an NSIS installer is started directly.
  std::filesystem::path msiexec =
      installer->first == InstallerKind::kMsi ? launcher.msiexec_path() : std::filesystem::path();
  auto command =
      installer_command(installer->first, installer->second, msiexec, handle.install_mode,
                        handle.installer_args, start_args, options.restart_after_install);

  // A start that fails (the user declines the elevation prompt, the file
  // cannot run) must leave everything as it was: the handle and the bytes for
  // another try, and the instance lock, since the program goes on running.
  if (auto status = launcher.launch(command); !status) return status;
  // Reached only after a successful start.
  launcher.before_exit();
  // The return below is reached only with a launcher whose exit step returns.
  launcher.exit_process();
  return {};
}

}  // namespace hostkit
