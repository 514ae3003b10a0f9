#include "shell/z85.hpp"

#include <array>

#include "platform/random.hpp"

namespace hostkit {

namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

int decode_char(char c) {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 85; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  return table[static_cast<unsigned char>(c)];
}

}  // namespace

util::Result<std::string> z85_encode(const std::vector<uint8_t>& bytes) {
  if (bytes.size() % 4 != 0) return util::make_error("z85: input length is not a multiple of 4");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                     (uint32_t{bytes[i + 2]} << 8) | uint32_t{bytes[i + 3]};
    char group[5];
    for (int j = 4; j >= 0; --j) {
      group[j] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

util::Result<std::vector<uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return util::make_error("z85: input length is not a multiple of 5");
  std::vector<uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (size_t i = 0; i < text.size(); i += 5) {
    uint64_t value = 0;
    for (size_t j = 0; j < 5; ++j) {
      const int digit = decode_char(text[i + j]);
      if (digit < 0) return util::make_error("z85: invalid character");
      value = value * 85 + static_cast<uint64_t>(digit);
    }
    if (value > 0xffffffffu) return util::make_error("z85: group out of range");
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<uint8_t>(value >> shift));
  }
  return out;
}

std::string generate_invoke_key() {
  std::vector<uint8_t> bytes(16);
  platform::random_bytes(bytes);
  return z85_encode(bytes).value();
}

}  // namespace hostkit
