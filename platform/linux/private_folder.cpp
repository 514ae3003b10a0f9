/*
 * Creates each component of the folder path in turn with mode 0700, accepting ones that already
 * exist. It then opens the final folder and checks it through that descriptor: its owner must be
 * the effective user, and any group or other rights are removed.
 */
#include "platform/linux/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/os_error.hpp"
#include "platform/linux/unique_fd.hpp"

namespace platform::linux_impl {

util::Status ensure_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path on_the_way;
  for (const auto& part : folder) {
    on_the_way /= part;
    if (::mkdir(on_the_way.c_str(), 0700) != 0 && errno != EEXIST) {
      return util::make_error("cannot create " + on_the_way.string() + ": " + os_error_text(errno));
    }
  }
  // O_DIRECTORY makes a non-folder fail, and using the descriptor means the folder checked is the
  // one whose mode changes.
  UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return util::make_error(folder.string() + ": " + os_error_text(errno));
  struct stat info {};
  if (::fstat(opened.get(), &info) != 0) {
    return util::make_error(folder.string() + ": " + os_error_text(errno));
  }
  if (info.st_uid != ::geteuid()) {
    return util::make_error(folder.string() + " belongs to another user (uid " +
                            std::to_string(info.st_uid) + ")");
  }
  // 07700 keeps the special and owner bits: 0755 becomes 0700.
  if ((info.st_mode & 077) != 0 && ::fchmod(opened.get(), info.st_mode & 07700) != 0) {
    return util::make_error(folder.string() + ": " + os_error_text(errno));
  }
  return {};
}

}  // namespace platform::linux_impl
