#pragma once
// SipHash with one compression and three finalization rounds, 128-bit
// output. The asset table's perfect-hash index is built and read with it.

#include <cstdint>
#include <string_view>

namespace manifest {

struct Hash128 {
  uint64_t h1;  // first half of the output
  uint64_t h2;
};

// Generic SipHash-c-d with 128-bit output over `bytes`.
Hash128 siphash128(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes);

// Generic SipHash-c-d with 64-bit output (the original form).
uint64_t siphash64(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes);

// The index hash of a table path: SipHash-1-3/128 with k0 = 0, k1 = key,
// over the path's byte length (u64 little-endian) followed by its bytes.
Hash128 asset_path_hash(uint64_t key, std::string_view path);

}  // namespace manifest
