#pragma once
// Command-line text for CreateProcessW that the standard Windows argument
// splitting (CommandLineToArgvW, the C runtime) turns back into the same list.

#include <string>
#include <vector>

namespace platform::win {

// One argument, quoted only when it needs it; backslashes before a quotation
// mark (or before the closing quote) are doubled.
std::wstring quote_argument(const std::wstring& argument);

std::wstring join_command_line(const std::vector<std::wstring>& arguments);

// The standard splitting of a whole command line (program first), as
// CommandLineToArgvW does it; empty when the system refuses the text.
std::vector<std::wstring> split_command_line(const std::wstring& line);

}  // namespace platform::win
