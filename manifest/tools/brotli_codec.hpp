#pragma once
// Brotli as the asset embedder uses it: one-call compression with chosen
// settings, and a check that stored bytes decode as the program reads them.

#include <string>
#include <string_view>

namespace manifest {

struct BrotliSettings {
  int quality;      // 0 to 11
  int window_bits;  // 10 to 24: the standard window, which the program's reader takes
  friend bool operator==(const BrotliSettings&, const BrotliSettings&) = default;
};

// One Brotli stream of `plain`; empty when the encoder fails.
std::string brotli_compress(std::string_view plain, BrotliSettings settings);

// Whether `stored` is exactly one Brotli stream in the standard window whose
// content is `plain`. Decodes piecewise and stops at the first byte that
// differs, so a stream that would expand far beyond `plain` costs no memory.
bool decodes_to(std::string_view stored, std::string_view plain);

}  // namespace manifest
