#pragma once
// Reads every file below the front-end folder, keyed by its table path.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace manifest {

struct SourceFile {
  std::string path;   // "/" + location below the folder, "/" between folders
  std::string bytes;  // content as read
};

// All regular files below `folder` (hidden ones too), sorted by path. A link
// inside the folder gives its target's bytes under the link's own path; a
// link that leads out of the folder, or back to a folder above it, fails the
// read with the link's name. Fails too when the folder is missing,
// unreadable or holds no file.
util::Result<std::vector<SourceFile>> read_front_end_files(const std::string& folder);

}  // namespace manifest
