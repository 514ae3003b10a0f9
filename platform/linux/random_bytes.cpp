/*
 * Fills the span from getrandom, resuming after partial reads. Whatever remains after an error or
 * a zero return is filled from std::random_device, one value per byte.
 */
#include <sys/random.h>

#include <random>

#include "platform/random.hpp"

namespace platform {

void random_bytes(std::span<uint8_t> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled == bytes.size()) return;
  std::random_device device;  // the kernel's source through another door
  for (auto& b : bytes.subspan(filled)) b = static_cast<uint8_t>(device());
}

}  // namespace platform
