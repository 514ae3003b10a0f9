#pragma once
// Thin wrappers over OpenSSL 3 for the hashes and the Ed25519 check that
// minisign signatures use. OpenSSL is loaded on first use; callers that must
// survive its absence check openssl_library() first.

#include <array>
#include <cstdint>
#include <span>

namespace hostkit {

using Blake2b512 = std::array<uint8_t, 64>;
using Sha256Digest = std::array<uint8_t, 32>;

Blake2b512 blake2b_512(std::span<const uint8_t> data);

// Incremental SHA-256 for messages assembled from several parts.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const uint8_t> data);
  Sha256Digest finish();

 private:
  void* ctx_;
};

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message`
// under `public_key` (32 bytes).
bool ed25519_verify(std::span<const uint8_t, 32> public_key, std::span<const uint8_t, 64> signature,
                    std::span<const uint8_t> message);

}  // namespace hostkit
