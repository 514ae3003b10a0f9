/*
 * Converts between an argument list and one Windows command-line string. split_command_line copies
 * what CommandLineToArgvW returns before freeing it, and join_command_line quotes each argument
 * with quote_argument and separates them with single spaces.
 */
#include "platform/windows/command_line_quote.hpp"

#include <windows.h>

#include <shellapi.h>

namespace platform::win {

std::vector<std::wstring> split_command_line(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (argv == nullptr) return {};
  std::vector<std::wstring> arguments(argv, argv + count);
  LocalFree(argv);
  return arguments;
}

std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes before a quotation mark are doubled, and one more escapes the mark: for a\"b,
      // the single backslash becomes two plus one, giving "a\\\"b".
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring join_command_line(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line.push_back(L' ');
    line += quote_argument(argument);
  }
  return line;
}

}  // namespace platform::win
