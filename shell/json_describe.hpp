#pragma once
// Describes a JSON value the way the command-argument reader names what it
// found in its "invalid type" texts: `string "abc"`, "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map".

#include <string>

#include <nlohmann/json.hpp>

namespace hostkit {

std::string describe_json_value(const nlohmann::json& value);

// Shortest round-trip text of a double, with ".0" on whole numbers and an
// exponent ("1e16", "1.5e-7") outside the plain range.
std::string format_json_float(double value);

// A string quoted and escaped as a debug print shows it: "a\"b\n".
std::string debug_quote(const std::string& text);

}  // namespace hostkit
