#pragma once
// Lists of URL texts written as JSON, the form in which deep links travel to
// the page: no white space, and only the escapes JSON requires.

#include <string>
#include <vector>

namespace hostkit {

// "[" items "," ... "]". In each string only '"' and '\' are escaped with a
// backslash, U+0008/09/0A/0C/0D as \b \t \n \f \r, other characters below
// U+0020 as \u00xx (lower-case hex); everything else, "/" and U+2028
// included, is written unchanged.
std::string compact_json_list(const std::vector<std::string>& items);

}  // namespace hostkit
