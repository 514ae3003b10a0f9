// Verifying an "ED" minisign signature over 100 MiB against hashing the same
// bytes with BLAKE2b-512 alone, through OpenSSL's own EVP digest (not the
// updater's code): the check should cost little beyond the hash. The two
// take turns, each first every other run; prints both times and the runs'
// ratios with their spread.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/figure.hpp"
#include "shell/plugins/updater/crypto_primitives.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Signs `message` in one shot with the Ed25519 key; the digest argument is null because Ed25519
// takes the whole message itself, and its signature is always 64 bytes.
std::vector<uint8_t> ed25519_sign(EVP_PKEY* key, const std::vector<uint8_t>& message) {
  std::vector<uint8_t> sig(64);
  size_t size = sig.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(ctx, sig.data(), &size, message.data(), message.size());
  EVP_MD_CTX_free(ctx);
  return sig;
}

// Milliseconds of wall time for a single call of `f`, on the steady clock.
template <class F>
double time_ms(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// BLAKE2b-512 of `data` through OpenSSL's EVP interface; its first byte.
uint8_t openssl_blake2b_512(const std::vector<uint8_t>& data) {
  // Returns only the first byte of the 64-byte digest, which the caller folds into a volatile sink
  // so the hash cannot be left out.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr) ||
      size != 64) {
    std::fprintf(stderr, "OpenSSL's BLAKE2b-512 failed\n");
    std::exit(1);
  }
  return digest[0];
}

}  // namespace

int main() {
  constexpr size_t kSize = 100u * 1024 * 1024;
  std::vector<uint8_t> data(kSize);
  RAND_bytes(data.data(), static_cast<int>(data.size()));

  // The raw public key is copied out for the check, and the key id is arbitrary; the signature
  // carries the same id so the two match.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  hostkit::MinisignPublicKey public_key;
  size_t public_size = public_key.key.size();
  EVP_PKEY_get_raw_public_key(key, public_key.key.data(), &public_size);
  public_key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};

  hostkit::MinisignSignature signature;
  // Prehashed: the key signs the BLAKE2b-512 of the data, computed once here with the updater's
  // hash, not the 100 MiB itself.
  signature.algorithm = hostkit::SignatureAlgorithm::kEd25519Prehashed;
  signature.key_id = public_key.key_id;
  signature.trusted_comment = "timestamp:1760000000\tfile:bench.bin\tversion:0.4.0";
  auto hash = hostkit::blake2b_512(data);
  signature.signature = ed25519_sign(key, {hash.begin(), hash.end()});
  // The global signature covers the signature bytes followed by the trusted comment.
  std::vector<uint8_t> global(signature.signature);
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  auto global_sig = ed25519_sign(key, global);
  std::memcpy(signature.global_signature.data(), global_sig.data(), 64);
  EVP_PKEY_free(key);

  // Checked once before timing, so a failing check is not timed as if it were a full one.
  if (!hostkit::verify_minisign(public_key, signature, data)) {
    std::fprintf(stderr, "signature did not verify\n");
    return 1;
  }
  constexpr int kRuns = 9;
  // Each timed result is XORed into this volatile byte so neither call can be optimised away.
  volatile uint8_t sink = 0;
  std::vector<double> hash_ms, verify_ms;
  const auto time_hash = [&] {
    hash_ms.push_back(time_ms([&] { sink = sink ^ openssl_blake2b_512(data); }));
  };
  const auto time_verify = [&] {
    verify_ms.push_back(
        time_ms([&] { sink = sink ^ hostkit::verify_minisign(public_key, signature, data).ok(); }));
  };
  // Even runs verify first and odd runs hash first: of 9 runs, verify leads in 5 and hash in 4.
  for (int run = 0; run < kRuns; ++run) {
    if (run % 2 == 0) {
      time_verify();
      time_hash();
    } else {
      time_hash();
      time_verify();
    }
  }
  const auto h = bench::spread_of(hash_ms), v = bench::spread_of(verify_ms);
  const auto r = bench::spread_of(bench::ratios(verify_ms, hash_ms));
  std::printf("payload: %zu MiB, %d runs (min / median / max)\n", kSize >> 20, kRuns);
  // Throughput from the median: for example, 100 MiB in 250 ms gives 400 MiB/s.
  std::printf("OpenSSL BLAKE2b-512:   %8.1f / %.1f / %.1f ms (%.0f MiB/s)\n", h.min, h.median,
              h.max, (kSize >> 20) / (h.median / 1000));
  std::printf("ED signature verify:   %8.1f / %.1f / %.1f ms\n", v.min, v.median, v.max);
  std::printf("ratio verify / hash:   %8.3f / %.3f / %.3f (target <= 1.2)\n", r.min, r.median,
              r.max);
  bench::print_figure({"minisign check of 100 MiB", "ms", verify_ms, "OpenSSL's BLAKE2b-512 alone",
                       hash_ms, bench::ratios(verify_ms, hash_ms), 1.2});
  return 0;
}
