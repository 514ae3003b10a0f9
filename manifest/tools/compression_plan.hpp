#pragma once
// How hard each front-end file is compressed. Text-like files get Brotli's
// best quality; files whose bytes are already compressed (images, fonts,
// audio, video, archives), and any file a quick trial shows not to shrink,
// get a low one, where the best quality would spend seconds for a few bytes.
// Very large files get a lower quality so that one file cannot stall the
// build. Every choice gives one Brotli stream in the standard window, which
// the program's reader decodes whatever the quality.

#include <cstddef>
#include <string>
#include <string_view>

#include "manifest/tools/brotli_codec.hpp"

namespace manifest {

// The settings `path` is meant to be stored with, by its type and size.
BrotliSettings planned_settings(std::string_view path, size_t size);

// `plain` compressed with `planned`; or, when a trial on a few samples shows
// the bytes do not shrink, compressed at the trial's low quality instead.
// Empty when the encoder fails.
std::string compress_as_planned(std::string_view plain, BrotliSettings planned);

}  // namespace manifest
