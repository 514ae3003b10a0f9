#pragma once
// Folders that only this user may enter: the program's web data, its cache
// and its instance files. A folder that another user created first (or may
// enter) would let them read the pages' data or steer the program.

#include <filesystem>

#include "util/result.hpp"

namespace platform::linux_impl {

// Makes `folder` a folder of this user closed to everyone else: missing
// folders on the way are created with mode 0700, and an existing one of ours
// loses any rights of its group and of others. Fails, with a text that names
// the folder, when it belongs to another user or is no folder.
util::Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace platform::linux_impl
