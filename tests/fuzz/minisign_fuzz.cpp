// The minisign key and signature readers, on raw texts and on arbitrary
// file contents wrapped in base64 (so the line structure gets explored).
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/plugins/updater/base64.hpp"
#include "shell/plugins/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  std::string wrapped = updater::base64_encode(data, size);

  (void)updater::decode_public_key(raw);
  auto key = updater::decode_public_key(wrapped);
  (void)updater::decode_signature(raw);
  auto signature = updater::decode_signature(wrapped);

  if (signature) {
    // Arbitrary signatures must be refused or accepted, never crash.
    updater::MinisignPublicKey fixed;
    fixed.slh_dsa = signature->algorithm == updater::SignatureAlgorithm::kSlhDsa;
    fixed.key_id = signature->key_id;
    static const uint8_t kMessage[] = "release";
    (void)updater::verify_minisign(key ? *key : fixed, *signature, kMessage);
  }
  return 0;
}
