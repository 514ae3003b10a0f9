/*
 * Picks the folder for the instance lock and hand-over socket. XDG_RUNTIME_DIR is used only if it
 * passes is_private_folder; otherwise the program's cache folder is used, after
 * ensure_private_folder creates it or closes it to others. Both names derive from the identifier
 * within that one folder.
 */
#include "platform/linux/runtime_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/home_folder.hpp"
#include "platform/linux/private_folder.hpp"

namespace platform::linux_impl {
namespace {

// lstat means a link to a folder fails the test. The folder must belong to the effective user and
// grant nothing to group or others.
bool is_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

util::Result<std::filesystem::path> instance_runtime_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to the cache folder.
  if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime)) {
    return std::filesystem::path(runtime);
  }
  auto folder = cache_dir(identifier);
  if (!folder) return folder.error();
  // Any failure to make the cache folder private is returned as an error instead of a usable path.
  if (auto made = ensure_private_folder(*folder); !made) return made.error();
  return folder;
}

std::filesystem::path instance_lock_path(const std::filesystem::path& folder,
                                         const std::string& identifier) {
  // The lock and socket differ only by the suffix added to the identifier.
  return folder / (identifier + "-sim");
}

std::filesystem::path handover_socket_path(const std::filesystem::path& folder,
                                           const std::string& identifier) {
  return folder / (identifier + "-sic");
}

}  // namespace platform::linux_impl
