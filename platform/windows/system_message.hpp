#pragma once
// The system's own text for a Windows error code.

#include <cstdint>
#include <string>

namespace platform::win {

// FormatMessageW's text for `code`, trailing CR/LF removed, as UTF-8.
std::string system_message(uint32_t code);

// The system text followed by " (os error N)".
std::string os_error_text(uint32_t code);

}  // namespace platform::win
