// Fuzzes the reader of deep-link event payloads: no crash, and what it
// accepts, written back as a compact JSON list, reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/plugins/deep_link/compact_json_list.hpp"
#include "shell/plugins/deep_link/deep_link_payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hostkit;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto urls = read_deep_link_payload(payload);
  if (!urls) return 0;
  const auto again = read_deep_link_payload(compact_json_list(*urls));
  if (!again || *again != *urls) __builtin_trap();
  return 0;
}
