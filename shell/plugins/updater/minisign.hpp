#pragma once
// Minisign public keys and signatures as the updater receives them: each a
// base64 text wrapping the whole minisign file.
//
// Algorithms:
//  "Ed"  Ed25519 over the file's bytes (minisign's legacy mode).
//  "ED"  Ed25519 over the BLAKE2b-512 hash of the file (minisign's default).
//  For both, the global signature is Ed25519 over signature(64) || trusted comment.
//  "SL"  SLH-DSA-SHA2-128s (FIPS 205, pure, empty context). An "SL" file has no
//        global signature line, so its one signature must bind the trusted
//        comment as well: it is made over BLAKE2b-512(file) || trusted comment,
//        the same two things the "ED" signature and its global signature cover.
//  The trusted comment is the rest of the third line after "trusted comment: ",
//  without the line end.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace hostkit {

inline constexpr char kInvalidEncoding[] = "Invalid encoding in minisign data";
inline constexpr char kUnsupportedAlgorithm[] =
    "This signature algorithm is not supported by this implementation";
inline constexpr char kUnexpectedAlgorithm[] = "Unexpected signature algorithm";
inline constexpr char kDifferentKey[] =
    "The signature was created with a different key than the one provided";
inline constexpr char kVerificationFailed[] = "The signature verification failed";

enum class SignatureAlgorithm { kEd25519, kEd25519Prehashed, kSlhDsa };

struct MinisignPublicKey {
  bool slh_dsa = false;  // tag "SL"; otherwise "Ed"/"ED" (Ed25519)
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::kEd25519Prehashed;
  std::array<uint8_t, 8> key_id{};
  std::vector<uint8_t> signature;  // 64 bytes, or 7856 for SLH-DSA
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};  // Ed25519 kinds only
};

// `text` is base64 of the public-key file (untrusted comment, key line).
util::Result<MinisignPublicKey> decode_public_key(std::string_view text);

// `text` is base64 of the signature file.
util::Result<MinisignSignature> decode_signature(std::string_view text);

// Algorithm and key-id pairing, then the signature itself.
util::Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const uint8_t> data);

// The bytes an "SL" signature is made over (see above).
std::vector<uint8_t> slh_dsa_signed_message(std::span<const uint8_t> data,
                                            std::string_view trusted_comment);

}  // namespace hostkit
