#include "platform/linux/runtime_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/folders.hpp"
#include "platform/linux/os_error.hpp"

namespace platform::linux_impl {
namespace {

bool is_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

util::Result<std::filesystem::path> instance_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime)) {
    return std::filesystem::path(runtime);
  }
  const auto folder = temp_dir() / ("lorivex-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return util::make_error("cannot create " + folder.string() + ": " + os_error_text(errno));
  }
  if (!is_private_folder(folder)) {
    return util::make_error(folder.string() + " is not a private folder of this user");
  }
  return folder;
}

std::filesystem::path instance_lock_path(const std::filesystem::path& folder,
                                         const std::string& identifier) {
  return folder / (identifier + "-sim");
}

std::filesystem::path handover_socket_path(const std::filesystem::path& folder,
                                           const std::string& identifier) {
  return folder / (identifier + "-sic");
}

}  // namespace platform::linux_impl
