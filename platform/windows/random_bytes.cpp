#include <random>

#include "platform/random.hpp"

namespace platform {

void random_bytes(std::span<uint8_t> bytes) {
  std::random_device device;  // rand_s: the system's random source
  for (auto& b : bytes) b = static_cast<uint8_t>(device());
}

}  // namespace platform
