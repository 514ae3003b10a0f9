#pragma once
// UTF-8 decoding with replacement of invalid sequences.

#include <cstdint>
#include <string>
#include <string_view>

namespace util {

// Reads bytes as UTF-8; every invalid sequence becomes U+FFFD, one per
// maximal subpart as the Unicode standard recommends.
std::string utf8_repair(std::string_view bytes);

// Decodes one scalar value starting at bytes[i]. On success returns the code
// point and sets `length`; on failure returns -1 and sets `length` to the size
// of the maximal subpart (at least 1), which the caller replaces with U+FFFD.
int32_t utf8_decode_one(std::string_view bytes, size_t i, size_t& length);

void utf8_append(std::string& out, char32_t code_point);

// UTF-16 code units to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);
std::u16string utf8_to_utf16(std::string_view utf8);

}  // namespace util
