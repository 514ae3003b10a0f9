/*
 * Builds a JSON array text by hand, joining each item's escaped string with commas.
 */
#include "shell/plugins/deep_link/compact_json_list.hpp"

#include "util/json_string.hpp"

namespace hostkit {

std::string compact_json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    // A comma goes before every item but the first; an empty list gives "[]".
    if (i != 0) out += ',';
    util::append_json_string(out, items[i]);
  }
  out += ']';
  return out;
}

}  // namespace hostkit
