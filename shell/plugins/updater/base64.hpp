#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding required) for the minisign texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace hostkit {

std::string base64_encode(const uint8_t* data, size_t size);
inline std::string base64_encode(std::string_view text) {
  return base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Strict decoding: padded, canonical trailing bits, no white space. Errors read
// "Invalid symbol 33, offset 4.", "Invalid input length.", "Invalid last symbol 66,
// offset 3." or "Invalid padding".
util::Result<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace hostkit
