#pragma once
// Error texts for JSON values that do not fit the shape the reader expects.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hostkit {

inline std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

// "invalid type: integer `5`, expected a string"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace hostkit
