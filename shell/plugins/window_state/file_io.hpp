#pragma once
// Reading and replacing a whole file. A replacement never leaves the file
// half written after a crash or a full disk: the old content stays until the
// new one is complete.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace window_state {

// The whole content of the regular file at `path` (a link to one is
// followed); an error when it cannot be opened or read, when it is anything
// else (a FIFO, a device, a folder) or holds more than `max_size` bytes.
// Never blocks on what it opens.
util::Result<std::string> read_file_content(const std::filesystem::path& path, size_t max_size);

// Writes `content` to a new file beside `path`, flushes it to disk and
// renames it over `path`. On any failure the new file is removed and `path`
// is left as it was. The folder must exist. A link at `path` is kept and its
// target replaced, but only a regular (or missing) target: a link to a
// device or FIFO is left alone and nothing is written.
util::Status replace_file_content(const std::filesystem::path& path, std::string_view content);

}  // namespace window_state
