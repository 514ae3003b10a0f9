/*
 * Models the percent-encode sets as nested predicates: each set's test calls the set it extends
 * and adds its own characters. percent_encode runs one set over the bytes through
 * percent_encode_append. percent_decode turns %XX back into bytes whatever set encoded them.
 */
#include "util/percent_encoding.hpp"

namespace util {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

bool in_query_set(unsigned char c) {
  // Everything above 0x7E is in this set: DEL and every byte of a multi-byte UTF-8 sequence.
  return c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control:
      return c < 0x20 || c > 0x7E;
    case EncodeSet::Fragment:
      return c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return in_query_set(c);
    case EncodeSet::SpecialQuery:
      return in_query_set(c) || c == '\'';
    case EncodeSet::Path:
      return in_path_set(c);
    case EncodeSet::Userinfo:
      return in_userinfo_set(c);
    case EncodeSet::Component:
      // The range '$' to '&' covers $ % &, so a literal '%' becomes "%25" and decoding gives it
      // back.
      return in_userinfo_set(c) || (c >= '$' && c <= '&') || c == '+' || c == ',';
  }
  // No listed enumerator reaches this line. An out-of-range value encodes every byte.
  return true;
}

void percent_encode_append(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  out += '%';
  // For example, 0xE2 gives "%E2": the high nibble 14 maps to 'E' and the low nibble 2 to '2'.
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) percent_encode_append(out, c, set);
  return out;
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // i + 2 < size guarantees two more bytes exist. For "%41", of size 3, i = 0 passes; a trailing
    // "%4" is copied unchanged.
    if (c == '%' && i + 2 < bytes.size()) {
      const int hi = hex_digit_value(static_cast<unsigned char>(bytes[i + 1]));
      const int lo = hex_digit_value(static_cast<unsigned char>(bytes[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // The loop steps past both digits, and the decoded byte is appended without being scanned
        // again.
        i += 2;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace util
