// The update-manifest reader on arbitrary endpoint answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/plugins/updater/rfc3339.hpp"
#include "shell/plugins/updater/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto body = hostkit::parse_bounded_json(
      std::string_view(reinterpret_cast<const char*>(data), size), hostkit::kMaxManifestDepth);
  if (!body) return 0;
  auto manifest = hostkit::read_update_manifest(*body);
  if (manifest && manifest->pub_date) {
    // What is written back must read again to the same instant.
    auto text = hostkit::format_rfc3339(*manifest->pub_date);
    auto again = hostkit::parse_rfc3339(text);
    if (!again || hostkit::format_rfc3339(*again) != text) __builtin_trap();
  }
  return 0;
}
