// Feeds arbitrary bytes to the geometry file reader. Whatever it accepts
// must survive a write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/plugins/window_state/geometry_file_reader.hpp"
#include "shell/plugins/window_state/geometry_file_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = hostkit::parse_geometry_file(text);
  if (!parsed) return 0;
  auto again = hostkit::parse_geometry_file(hostkit::format_geometry_file(*parsed));
  if (!again || *again != *parsed) __builtin_trap();
  return 0;
}
