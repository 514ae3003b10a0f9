/*
 * Loads libcrypto and libssl once, fills OpenSslLibrary with the named entry points, and caches
 * the outcome for every caller.
 */
#include "shell/plugins/updater/openssl_library.hpp"

#include <cstdlib>

#include "shell/plugins/updater/system_library.hpp"

namespace hostkit {
namespace {

util::Result<OpenSslLibrary> load_openssl() {
  auto crypto = SystemLibrary::open(LORIVEX_CRYPTO_SONAME);
  if (!crypto) return std::move(crypto).error();
  // libssl is opened only if libcrypto opened; the first failure is returned.
  auto ssl = SystemLibrary::open(LORIVEX_SSL_SONAME);
  if (!ssl) return std::move(ssl).error();
  OpenSslLibrary api{};
  crypto->bind("EVP_Digest", api.digest);
  crypto->bind("EVP_blake2b512", api.blake2b512);
  crypto->bind("EVP_sha256", api.sha256);
  crypto->bind("EVP_MD_CTX_new", api.md_ctx_new);
  crypto->bind("EVP_MD_CTX_free", api.md_ctx_free);
  crypto->bind("EVP_DigestInit_ex", api.digest_init_ex);
  crypto->bind("EVP_DigestUpdate", api.digest_update);
  crypto->bind("EVP_DigestFinal_ex", api.digest_final_ex);
  crypto->bind("EVP_PKEY_new_raw_public_key", api.pkey_new_raw_public_key);
  crypto->bind("EVP_PKEY_free", api.pkey_free);
  crypto->bind("EVP_DigestVerifyInit", api.digest_verify_init);
  crypto->bind("EVP_DigestVerify", api.digest_verify);
  crypto->bind("X509_STORE_load_file", api.x509_store_load_file);
  ssl->bind("SSL_CTX_get_cert_store", api.ssl_ctx_get_cert_store);
  // Binding results are checked through each library's status() only after every bind has run.
  if (auto status = crypto->status(); !status) return std::move(status).error();
  if (auto status = ssl->status(); !status) return std::move(status).error();
  return api;
}

}  // namespace

const util::Result<OpenSslLibrary>& openssl_library() {
  // A function-local static is initialised once even with concurrent first calls; a failure is
  // cached too, so later calls never retry the load.
  static const util::Result<OpenSslLibrary> loaded = load_openssl();
  return loaded;
}

const OpenSslLibrary& loaded_openssl() {
  const auto& loaded = openssl_library();
  // Aborts rather than hand out a reference into a failed result.
  if (!loaded) std::abort();
  return *loaded;
}

}  // namespace hostkit
