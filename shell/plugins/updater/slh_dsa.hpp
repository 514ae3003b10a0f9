#pragma once
// SLH-DSA-SHA2-128s signature verification (FIPS 205, pure mode).

#include <cstddef>
#include <cstdint>
#include <span>

namespace hostkit {

inline constexpr size_t kSlhDsaPublicKeySize = 32;
inline constexpr size_t kSlhDsaSignatureSize = 7856;

// Verifies `signature` over `message` with an empty context string, that is
// over M' = 0x00 || 0x00 || message, as FIPS 205's slh_verify does.
bool slh_dsa_sha2_128s_verify(std::span<const uint8_t> public_key, std::span<const uint8_t> message,
                              std::span<const uint8_t> signature);

}  // namespace hostkit
