// Fuzzes the file-name header decoder and cleaner: any accepted value gives
// a non-empty, valid UTF-8 name without ASCII controls, path characters or
// spaces at its ends.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/src/file_name.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto decoded = host::decode_file_name_header(value);
  const std::string name = host::sanitize_file_name(decoded ? *decoded : value);
  if (name.empty() || util::utf8_repair(name) != name) __builtin_trap();
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      __builtin_trap();
  if (name.front() == ' ' || name.back() == ' ') __builtin_trap();
  if (const auto extension = host::file_name_extension(name))
    (void)host::file_filter_label(*extension);
  return 0;
}
