// The minisign key and signature readers, on raw texts and on arbitrary
// file contents wrapped in base64 (so the line structure gets explored).
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/plugins/updater/base64.hpp"
#include "shell/plugins/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  std::string wrapped = hostkit::base64_encode(data, size);

  (void)hostkit::decode_public_key(raw);
  auto key = hostkit::decode_public_key(wrapped);
  (void)hostkit::decode_signature(raw);
  auto signature = hostkit::decode_signature(wrapped);

  if (signature) {
    // Arbitrary signatures must be refused or accepted, never crash.
    hostkit::MinisignPublicKey fixed;
    fixed.slh_dsa = signature->algorithm == hostkit::SignatureAlgorithm::kSlhDsa;
    fixed.key_id = signature->key_id;
    static const uint8_t kMessage[] = "release";
    (void)hostkit::verify_minisign(key ? *key : fixed, *signature, kMessage);
  }
  return 0;
}
