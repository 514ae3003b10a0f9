/*
 * Turns a parsed JSON value into the short phrase that names it: scalars carry their value in
 * backticks, strings are quoted and escaped, arrays and binary values read "sequence" and objects
 * "map". format_json_float takes the shortest scientific text from std::to_chars, splits it into a
 * digit string and a power of ten, and places the decimal point itself. debug_quote walks the text
 * one decoded code point at a time, escaping quotes, backslashes, controls and invisible format
 * characters and copying everything else byte for byte.
 */
#include "shell/json_describe.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/utf8.hpp"

namespace hostkit {

std::string format_json_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The sign is read with signbit so that negative zero still prints as "-0.0".
  std::string out = std::signbit(value) ? "-" : "";
  value = std::fabs(value);
  if (value == 0) return out + "0.0";

  // Shortest digits and exponent from the scientific form "d.ddde±x".
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string sci(buffer, end);
  const size_t e = sci.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // std::stoi accepts the leading '+' of exponents such as "e+03".
  const int exp10 = std::stoi(sci.substr(e + 1));
  const int length = static_cast<int>(digits.size());
  // Example 1234.5: to_chars gives "1.2345e+03", so digits "12345", exp10 3, k = 3 - 4 = -1 and kk
  // = 4, which takes the second branch and prints "1234.5".
  const int k = exp10 - (length - 1);  // value = digits * 10^k
  const int kk = length + k;           // 10^(kk-1) <= value < 10^kk

  // Whole numbers of up to 16 digits are padded with zeros: 100 is "1e+02", digits "1", k 2, kk 3,
  // giving "100.0"; 1e16 has kk 17 and falls through to "1e16".
  if (k >= 0 && kk <= 16) {
    out += digits + std::string(k, '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, kk) + "." + digits.substr(kk);
  } else if (kk > -5 && kk <= 0) {
    // Small values down to 1e-5 keep a plain form: 0.001 is digits "1", kk -2, giving "0.00"
    // followed by "1".
    out += "0." + std::string(-kk, '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    // Example 1.5e-7: digits "15", k -8, kk -6 is below -4, so the output is "1.5e-7".
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

std::string debug_quote(const std::string& text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 1;
    // The decoder reports how many bytes the code point took through `length`, which starts at 1
    // and is what the loop advances by.
    const int32_t cp = util::utf8_decode_one(text, i, length);
    if (cp < 0) {
      out += "\\u{fffd}";
    } else if (cp == '"') {
      out += "\\\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == 0) {
      out += "\\0";
    } else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0xad ||
               (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202e) ||
               (cp >= 0x2060 && cp <= 0x2064) || cp == 0xfeff) {
      // Controls and invisible format characters print as escapes.
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(cp));
      out += hex;
    } else {
      // Printable code points keep their original UTF-8 bytes.
      out.append(text, i, length);
    }
    i += length;
  }
  return out + "\"";
}

std::string describe_json_value(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case T::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case T::number_float:
      return "floating point `" + format_json_float(value.get<double>()) + "`";
    case T::string:
      return "string " + debug_quote(value.get_ref<const std::string&>());
    case T::array:
    case T::binary:
      return "sequence";
    case T::object:
      return "map";
    default:
      // Any other value type, such as a discarded value, lands here.
      return "unknown value";
  }
}

}  // namespace hostkit
