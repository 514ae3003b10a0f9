/*
 * Calls the OpenSSL functions in the table loaded_openssl() returns to compute BLAKE2b-512 in one
 * shot, SHA-256 incrementally, and to verify Ed25519 signatures. Sha256 owns one digest context
 * from construction to destruction; update may be called any number of times before a single
 * finish. Setup failures of the hashes abort, while any failure in verification just yields false.
 */
#include "shell/plugins/updater/crypto_primitives.hpp"

#include <cstdlib>
#include <memory>

#include "shell/plugins/updater/openssl_library.hpp"

namespace hostkit {
namespace {

// Deleters for unique_ptr that free through the loaded library instead of linked symbols.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { loaded_openssl().md_ctx_free(ctx); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { loaded_openssl().pkey_free(key); }
};

}  // namespace

Blake2b512 blake2b_512(std::span<const uint8_t> data) {
  Blake2b512 out{};
  unsigned int size = 0;
  // BLAKE2B-512 is a built-in digest of OpenSSL's default provider; its
  // absence would be a broken installation, not a run-time condition.
  const OpenSslLibrary& api = loaded_openssl();
  if (!api.digest(data.data(), data.size(), out.data(), &size, api.blake2b512(), nullptr))
    std::abort();
  return out;
}

// The context is created and initialised for SHA-256 up front, so update and finish assume a ready
// context.
Sha256::Sha256() : ctx_(loaded_openssl().md_ctx_new()) {
  const OpenSslLibrary& api = loaded_openssl();
  if (!ctx_ || !api.digest_init_ex(static_cast<EVP_MD_CTX*>(ctx_), api.sha256(), nullptr))
    std::abort();
}

Sha256::~Sha256() { loaded_openssl().md_ctx_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::span<const uint8_t> data) {
  loaded_openssl().digest_update(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned int size = 0;
  // OpenSSL does not allow further updates on a finished context without re-initialising it, so
  // each Sha256 yields one digest.
  loaded_openssl().digest_final_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &size);
  return out;
}

bool ed25519_verify(std::span<const uint8_t, 32> public_key, std::span<const uint8_t, 64> signature,
                    std::span<const uint8_t> message) {
  const OpenSslLibrary& api = loaded_openssl();
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      api.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(api.md_ctx_new());
  // Ed25519 takes no separate digest, hence the null digest type, and signs the whole message in
  // one pass, so verification goes through the one-shot call; only a return of 1 means valid, 0 or
  // a negative result are both false.
  if (!ctx || api.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  return api.digest_verify(ctx.get(), signature.data(), signature.size(), message.data(),
                           message.size()) == 1;
}

}  // namespace hostkit
