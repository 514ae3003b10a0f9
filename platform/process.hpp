#pragma once
// The running process: its command line, termination, and starting others.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace platform {

// The process's arguments as UTF-8, program path first (Windows: split by the
// standard command-line rules, unpaired surrogates become U+FFFD).
std::vector<std::string> command_line_args();

// Full path of the running program file, as the system reports it.
util::Result<std::filesystem::path> current_exe();

// Current working directory, or empty when it cannot be determined.
std::string current_dir_utf8();

// Writes `message` and a newline to the error output and terminates at once:
// no unwinding, no exit handlers (Windows: status 0xC0000409). Allocates
// nothing, so it also serves when memory has run out.
[[noreturn]] void fail_fast(std::string_view message);

// Ends the process at once with `code`, without exit handlers.
[[noreturn]] void exit_now(int code);

// Starts the update installer with the parameter text (already joined) and
// does not wait. Windows: ShellExecuteW "open", SW_SHOW; a result of 32 or
// below gives its error text. Linux: spawns the file with the parameters.
util::Status launch_installer(const std::filesystem::path& file, const std::string& parameters,
                              const std::vector<std::string>& parameter_list);

// The file to start for a Windows Installer package: %SYSTEMROOT%\System32\msiexec.exe,
// or "msiexec.exe" when SYSTEMROOT is not set or not valid Unicode.
std::filesystem::path msiexec_path();

// Starts a new detached process of `exe` with `args` (not including the
// program path), for a restart.
util::Status spawn_detached(const std::filesystem::path& exe, const std::vector<std::string>& args);

}  // namespace platform
