// Verifying an "ED" minisign signature over 100 MB against hashing the same
// bytes with BLAKE2b-512 alone: the check should cost little beyond the hash.
// Prints both times (medians of several runs) and their ratio.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/figure.hpp"
#include "shell/plugins/updater/crypto_primitives.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ed25519_sign(EVP_PKEY* key, const std::vector<uint8_t>& message) {
  std::vector<uint8_t> sig(64);
  size_t size = sig.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(ctx, sig.data(), &size, message.data(), message.size());
  EVP_MD_CTX_free(ctx);
  return sig;
}

template <class F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return bench::median(std::move(times));
}

}  // namespace

int main() {
  constexpr size_t kSize = 100u * 1024 * 1024;
  std::vector<uint8_t> data(kSize);
  RAND_bytes(data.data(), static_cast<int>(data.size()));

  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  updater::MinisignPublicKey public_key;
  size_t public_size = public_key.key.size();
  EVP_PKEY_get_raw_public_key(key, public_key.key.data(), &public_size);
  public_key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};

  updater::MinisignSignature signature;
  signature.algorithm = updater::SignatureAlgorithm::kEd25519Prehashed;
  signature.key_id = public_key.key_id;
  signature.trusted_comment = "timestamp:1760000000\tfile:bench.bin\tversion:0.4.0";
  auto hash = updater::blake2b_512(data);
  signature.signature = ed25519_sign(key, {hash.begin(), hash.end()});
  std::vector<uint8_t> global(signature.signature);
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  auto global_sig = ed25519_sign(key, global);
  std::memcpy(signature.global_signature.data(), global_sig.data(), 64);
  EVP_PKEY_free(key);

  if (!updater::verify_minisign(public_key, signature, data)) {
    std::fprintf(stderr, "signature did not verify\n");
    return 1;
  }
  constexpr int kRuns = 5;
  volatile uint8_t sink = 0;
  double hash_ms = median_ms(kRuns, [&] { sink = sink ^ updater::blake2b_512(data)[0]; });
  double verify_ms = median_ms(
      kRuns, [&] { sink = sink ^ updater::verify_minisign(public_key, signature, data).ok(); });
  std::printf("payload: %zu MiB\n", kSize >> 20);
  std::printf("blake2b-512 hash:      %8.1f ms (%.0f MiB/s)\n", hash_ms,
              (kSize >> 20) / (hash_ms / 1000));
  std::printf("ED signature verify:   %8.1f ms\n", verify_ms);
  std::printf("ratio verify / hash:   %8.3f\n", verify_ms / hash_ms);
  bench::print_figure({"minisign check of 100 MiB", verify_ms, "ms", "BLAKE2b-512 hash alone",
                       hash_ms, verify_ms / hash_ms, 1.2});
  return 0;
}
