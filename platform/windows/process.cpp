// The running process: command line, working directory, program file,
// immediate exit, and starting a detached process.
#include "platform/process.hpp"

#include <windows.h>

#include "platform/windows/command_line_quote.hpp"
#include "platform/windows/executable_path.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/wide_text.hpp"

namespace platform {

std::vector<std::string> command_line_args() {
  std::vector<std::string> args;
  // Each argument is converted from UTF-16 to UTF-8; a command line the system refuses gives an
  // empty list.
  for (const auto& argument : win::split_command_line(GetCommandLineW()))
    args.push_back(win::from_wide(argument));
  return args;
}

util::Result<std::filesystem::path> current_exe() {
  auto path = win::module_file_name();
  if (!path) return std::move(path).error();
  return std::filesystem::path(*path);
}

std::string current_dir_utf8() {
  // With no buffer, the call returns the size including the terminating null; the second call
  // returns the length without it. A larger result means the directory changed in between, and the
  // empty string is returned.
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring buffer(needed, L'\0');
  DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  buffer.resize(length);
  return win::from_wide(buffer);
}

void exit_now(int code) {
  // TerminateProcess runs no DLL detach code and no atexit handlers.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  // Reached only if TerminateProcess fails.
  ExitProcess(static_cast<UINT>(code));
}

util::Status spawn_detached(const std::filesystem::path& exe,
                            const std::vector<std::string>& args) {
  // The program path goes first, so the child's own splitting finds it at position zero.
  std::vector<std::wstring> parts{exe.wstring()};
  for (const auto& arg : args) parts.push_back(win::to_wide(arg));
  std::wstring command_line = win::join_command_line(parts);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    return util::make_error(win::os_error_text(GetLastError()));
  }
  // Both handles are closed at once; the child is not waited for.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace platform
