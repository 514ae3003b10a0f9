#pragma once
// UTF-8 <-> UTF-16 for Win32 calls (wchar_t is 16 bits with mingw-w64 and MSVC).

#include <string>
#include <string_view>

#include "util/utf8.hpp"

namespace platform::win {

inline std::wstring to_wide(std::string_view utf8) {
  std::u16string units = util::utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

// Unpaired surrogates become U+FFFD.
inline std::string from_wide(std::wstring_view wide) {
  std::u16string units(wide.begin(), wide.end());
  return util::utf16_to_utf8(units);
}

}  // namespace platform::win
