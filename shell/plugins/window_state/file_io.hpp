#pragma once
// Reading and replacing a whole file. A replacement never leaves the file
// half written after a crash or a full disk: the old content stays until the
// new one is complete.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace window_state {

// The file's whole content; an error when it cannot be opened or read.
util::Result<std::string> read_file_content(const std::filesystem::path& path);

// Writes `content` to a new file beside `path`, flushes it to disk and
// renames it over `path`. On any failure the new file is removed and `path`
// is left as it was. The folder must exist.
util::Status replace_file_content(const std::filesystem::path& path, std::string_view content);

}  // namespace window_state
