#pragma once
// The private folder that holds the instance lock and the hand-over socket.

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace platform::linux_impl {

// $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may enter;
// otherwise the program's cache folder, made private (see private_folder.hpp).
// Never a folder that other users share: one of them could create it first
// and so switch the single instance off.
util::Result<std::filesystem::path> instance_runtime_folder(const std::string& identifier);

// The lock file and socket path of `identifier` in that folder.
std::filesystem::path instance_lock_path(const std::filesystem::path& folder,
                                         const std::string& identifier);
std::filesystem::path handover_socket_path(const std::filesystem::path& folder,
                                           const std::string& identifier);

}  // namespace platform::linux_impl
