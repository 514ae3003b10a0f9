#pragma once
// ShellExecuteW "open" and the error texts for its results of 32 or below.

#include <cstdint>
#include <string>

#include "util/result.hpp"

namespace platform::win {

// The text for a ShellExecuteW result of 32 or below.
std::string shell_execute_error_text(intptr_t result);

// ShellExecuteW(nullptr, "open", file, parameters, nullptr, show); a result
// above 32 is success.
util::Status shell_open(const std::wstring& file, const std::wstring& parameters, int show);

}  // namespace platform::win
