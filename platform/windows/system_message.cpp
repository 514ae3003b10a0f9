/*
 * Turns a Windows error code into readable UTF-8 text from the system's message table, and falls
 * back to a numeric text when the system has none for that code.
 */
#include "platform/windows/system_message.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace platform::win {

std::string system_message(uint32_t code) {
  wchar_t buffer[2048];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  if (length == 0) return "OS Error " + std::to_string(code);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
  return from_wide(text);
}

std::string os_error_text(uint32_t code) {
  // For code 5 this gives the system text followed by " (os error 5)".
  return system_message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace platform::win
