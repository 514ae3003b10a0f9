#pragma once
// The OpenSSL functions the updater calls (hashes, Ed25519, and the
// test-only certificate authorities), loaded when an update command first
// needs them (see system_library.hpp).

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "util/result.hpp"

namespace hostkit {

struct OpenSslLibrary {
  decltype(&::EVP_Digest) digest;
  decltype(&::EVP_blake2b512) blake2b512;
  decltype(&::EVP_sha256) sha256;
  decltype(&::EVP_MD_CTX_new) md_ctx_new;
  decltype(&::EVP_MD_CTX_free) md_ctx_free;
  decltype(&::EVP_DigestInit_ex) digest_init_ex;
  decltype(&::EVP_DigestUpdate) digest_update;
  decltype(&::EVP_DigestFinal_ex) digest_final_ex;
  decltype(&::EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key;
  decltype(&::EVP_PKEY_free) pkey_free;
  decltype(&::EVP_DigestVerifyInit) digest_verify_init;
  decltype(&::EVP_DigestVerify) digest_verify;
  decltype(&::SSL_CTX_get_cert_store) ssl_ctx_get_cert_store;
  decltype(&::X509_STORE_load_file) x509_store_load_file;
};

// Loads libcrypto and libssl on the first call; every later call gives the
// same outcome. Any thread.
const util::Result<OpenSslLibrary>& openssl_library();

// For code that runs only after openssl_library() succeeded: the loaded
// functions. Stops the program if that was not checked first.
const OpenSslLibrary& loaded_openssl();

}  // namespace hostkit
