// Fuzzes the URL parser: no crash on any input, and every URL it accepts
// serialises to a text that parses back to the same URL.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = util::Url::parse(input);
  if (url) {
    const auto again = util::Url::parse(url->href());
    if (!again || again->href() != url->href()) __builtin_trap();
    (void)util::url_to_file_path(*url);
  }
  static const auto base = util::Url::parse("https://user@example.com:8080/a/b?q#f");
  const auto relative = util::Url::parse(input, &*base);
  if (relative) {
    const auto again = util::Url::parse(relative->href());
    if (!again || again->href() != relative->href()) __builtin_trap();
  }
  return 0;
}
