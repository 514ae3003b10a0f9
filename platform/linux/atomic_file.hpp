#pragma once
// Replacing a file's content in one step: readers see the old or the new
// content, never a part.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace platform::linux_impl {

// Writes `content` to a new file in the folder of `path`, flushes it to disk
// and renames it over `path`. On failure nothing is left behind and `path`
// is unchanged. The error text names the failing step's system error.
util::Status write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                   unsigned mode);

}  // namespace platform::linux_impl
