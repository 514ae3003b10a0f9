/*
 * Builds the "invalid type" message that names the JSON value's kind and, for scalars, its text.
 */
#include "shell/plugins/updater/json_errors.hpp"

namespace hostkit {

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      found = "null";
      break;
    case nlohmann::json::value_t::boolean:
      found = "boolean `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      found = "integer `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_float:
      found = "floating point `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::string:
      // dump() keeps a string's JSON quotes and escapes, so strings get no backticks, as in string
      // "abc".
      found = "string " + value.dump();
      break;
    case nlohmann::json::value_t::array:
      found = "sequence";
      break;
    // Objects and every remaining value type are reported as map.
    default:
      found = "map";
      break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

}  // namespace hostkit
