#pragma once
// Percent-encoding and -decoding of UTF-8 bytes with the URL Standard's sets.

#include <string>
#include <string_view>

namespace util {

// The URL Standard's percent-encode sets. Every set holds `C0Control`;
// `SpecialQuery` and `Path` extend `Query`, `Userinfo` extends `Path`, and
// `Component` extends `Userinfo`.
enum class EncodeSet {
  C0Control,     // C0 controls and every byte above 0x7E
  Fragment,      // + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ^ ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] |
  Component,     // Userinfo + $ % & + ,
};

// The value of a hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hex) when it is in `set`.
void percent_encode_append(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// Every "%" followed by two hex digits becomes that byte; everything else,
// a lone "%" included, is copied as it is. One pass: "%2541" gives "%41".
std::string percent_decode(std::string_view bytes);

}  // namespace util
