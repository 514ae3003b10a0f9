// Starting a downloaded update installer.
#include <windows.h>

#include "platform/process.hpp"
#include "platform/windows/shell_execute.hpp"
#include "platform/windows/wide_text.hpp"

namespace platform {

util::Status launch_installer(const std::filesystem::path& file, const std::string& parameters,
                              const std::vector<std::string>& /*parameter_list*/) {
  // Windows takes the joined parameter text; the caller ends the process
  // with status 0 once this succeeds.
  return win::shell_open(file.wstring(), win::to_wide(parameters), SW_SHOW);
}

std::filesystem::path msiexec_path() {
  DWORD needed = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (needed == 0) return std::filesystem::path(L"msiexec.exe");
  std::wstring root(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", root.data(), needed);
  if (length == 0 || length >= needed) return std::filesystem::path(L"msiexec.exe");
  root.resize(length);
  // A value that is not valid UTF-16 cannot be used as text.
  std::u16string units(root.begin(), root.end());
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::filesystem::path(L"msiexec.exe");
    }
  }
  return std::filesystem::path(root + L"\\System32\\msiexec.exe");
}

}  // namespace platform
