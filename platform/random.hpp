#pragma once
// Random bytes from the system's source.

#include <cstdint>
#include <span>

namespace platform {

// Fills `bytes` from the system's random source.
void random_bytes(std::span<uint8_t> bytes);

}  // namespace platform
