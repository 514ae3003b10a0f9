/*
 * Encodes and decodes standard Base64 with '=' padding. The decoder checks every symbol, then the
 * length and padding, and then rebuilds bytes four symbols at a time. It refuses a final group
 * whose unused bits are not zero, so only the canonical text for a byte string decodes.
 */
#include "shell/plugins/updater/base64.hpp"

#include <array>

namespace hostkit {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse lookup table: each alphabet character maps to its 6-bit value and every other byte to
// -1, so 'A' gives 0 and '/' gives 63.
constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

util::Error invalid_symbol(uint8_t symbol, size_t offset) {
  return util::make_error("Invalid symbol " + std::to_string(symbol) + ", offset " +
                          std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(const uint8_t* data, size_t size) {
  std::string out;
  // Every 3 bytes give 4 symbols, rounded up, so 4 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A one-byte tail becomes two symbols and "==", a two-byte tail three symbols and "="; for
  // example, "M" encodes to "TQ==".
  if (size - i == 1) {
    uint32_t v = data[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

util::Result<std::vector<uint8_t>> base64_decode(std::string_view text) {
  // Symbols are checked before the length so a stray character is named.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '=') {
      // Padding may only end the text, at most two of them.
      if (i + 2 < text.size()) return invalid_symbol(c, i);
      ++padding;
      continue;
    }
    // Any symbol after an '=' fails here, so "QQ=A" is rejected at offset 3.
    if (padding > 0) return invalid_symbol(c, i);
    if (kTable[c] < 0) return invalid_symbol(c, i);
  }
  // The length is tested only after every symbol is valid, so "QQ=" fails here.
  if (text.size() % 4 != 0) return util::make_error("Invalid input length.");
  if (padding > 2) return util::make_error("Invalid padding");

  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    // Padding can only sit in the last group, so every earlier group decodes all four symbols.
    size_t pad = last ? padding : 0;
    uint32_t v = 0;
    for (size_t j = 0; j < 4 - pad; ++j)
      v |= kTable[static_cast<uint8_t>(text[i + j])] << (18 - 6 * j);
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
    if (pad > 0) {
      // Bits below the last whole byte must be zero (canonical encoding).
      size_t last_index = i + 3 - pad;
      // Two pads leave the low 16 bits unused and one pad the low 8; "TR==" sets one of them and
      // is refused, while "TQ==" decodes to "M".
      uint32_t mask = pad == 2 ? 0xFFFF : 0xFF;
      if (v & mask)
        return util::make_error("Invalid last symbol " +
                                std::to_string(static_cast<uint8_t>(text[last_index])) +
                                ", offset " + std::to_string(last_index) + ".");
    }
  }
  return out;
}

}  // namespace hostkit
