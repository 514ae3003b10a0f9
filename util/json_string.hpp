#pragma once
// Writing text as a JSON string.

#include <string>
#include <string_view>

namespace util {

// Appends `text` in double quotes with the quotation mark and the reverse
// solidus escaped, \b \t \n \f \r for those controls, the other characters
// below U+0020 as \u00xx (lower-case hex), and every other byte unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace util
