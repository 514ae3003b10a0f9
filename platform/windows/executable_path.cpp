#include "platform/windows/executable_path.hpp"

#include <windows.h>

#include <vector>

#include "platform/common/verbatim_path.hpp"
#include "platform/windows/system_message.hpp"

namespace platform::win {

util::Result<std::wstring> module_file_name() {
  // The path may be longer than MAX_PATH; grow until the whole path fits
  // (a full buffer means it was cut short).
  std::vector<wchar_t> buffer(512);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return util::make_error(os_error_text(GetLastError()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    if (buffer.size() >= 65536) return util::make_error(os_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

util::Result<std::wstring> registry_executable_path() {
  auto reported = module_file_name();
  if (!reported) return std::move(reported).error();
  std::u16string units(reported->begin(), reported->end());
  std::u16string path = strip_verbatim_prefix(units);
  return std::wstring(path.begin(), path.end());
}

}  // namespace platform::win
