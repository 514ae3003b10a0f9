#pragma once
// Compresses every front-end file for the table: side by side, the largest
// first so that it does not start last, and through the cache when there is
// one.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/tools/brotli_codec.hpp"
#include "manifest/tools/compression_cache.hpp"
#include "manifest/tools/front_end_files.hpp"
#include "util/result.hpp"

namespace manifest {

// Compresses one file's bytes with its planned settings: the work the cache
// saves. Empty when it fails.
using Compressor = std::function<std::string(std::string_view plain, BrotliSettings planned)>;

// The stored bytes of each of `files`, in their order. With a cache, a file
// whose bytes and settings match a sound entry is taken from it, the others
// are compressed and kept, and the entries no file used are removed. Fails
// naming the first file that cannot be compressed.
util::Result<std::vector<std::string>> compress_files(const std::vector<SourceFile>& files,
                                                      const CompressionCache* cache,
                                                      const Compressor& compress);

}  // namespace manifest
