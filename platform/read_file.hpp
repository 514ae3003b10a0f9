#pragma once
// Reading a whole file of the program's own, within a size limit (writing
// one: replace_file.hpp).

#include <cstddef>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace platform {

// The whole content of the regular file at `path` (a link to one is
// followed); an error when it cannot be opened or read, when it is anything
// else (a FIFO, a device, a folder) or holds more than `max_size` bytes.
// Never blocks on what it opens.
util::Result<std::string> read_file_content(const std::filesystem::path& path, size_t max_size);

}  // namespace platform
