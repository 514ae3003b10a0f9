#pragma once
// Z85 (ZeroMQ's Base85 variant): 4 bytes -> 5 printable characters, and
// the page-command channel key drawn from the system's random source.

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace hostkit {

// `bytes.size()` must be a multiple of 4.
util::Result<std::string> z85_encode(const std::vector<uint8_t>& bytes);

// 16 random bytes from the system's random source as 20 Z85 characters; a
// new key every process.
std::string generate_invoke_key();

}  // namespace hostkit
