/*
 * Turns each 4 bytes, read most significant first, into 5 characters of an 85-character alphabet,
 * with the highest base-85 digit first. The invoke key is 16 random bytes, so it always encodes to
 * 20 characters.
 */
#include "shell/z85.hpp"

#include "platform/random.hpp"

namespace hostkit {

namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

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
      // Digits come out lowest first from value % 85, so the group is filled from its end: a value
      // of 85 gives the digits 0, 0, 0, 1, 0.
      group[j] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string generate_invoke_key() {
  std::vector<uint8_t> bytes(16);
  platform::random_bytes(bytes);
  // 16 is a multiple of 4, so the encoding cannot fail here.
  return z85_encode(bytes).value();
}

}  // namespace hostkit
