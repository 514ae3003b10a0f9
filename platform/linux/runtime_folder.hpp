#pragma once
// The private folder that holds the instance lock and the hand-over socket.

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace platform::linux_impl {

// $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may enter;
// otherwise "lorivex-<uid>" in the temporary folder, created with mode 0700
// and accepted only when it is a real folder (no link), owned by us, and
// closed to group and others.
util::Result<std::filesystem::path> instance_runtime_folder();

// The lock file and socket path of `identifier` in that folder.
std::filesystem::path instance_lock_path(const std::filesystem::path& folder,
                                         const std::string& identifier);
std::filesystem::path handover_socket_path(const std::filesystem::path& folder,
                                           const std::string& identifier);

}  // namespace platform::linux_impl
