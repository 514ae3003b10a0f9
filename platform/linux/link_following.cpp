/*
 * Follows the symbolic links at a path's last component one hop at a time. Each hop uses lstat to
 * tell a link from the end of the chain, stat on the link's folder to get the owner and mode that
 * may_follow_link judges, and link_text to read the link's target. A relative target is resolved
 * against the link's own folder. A missing final file ends the walk successfully.
 */
#include "platform/linux/link_following.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/linux/os_error.hpp"

namespace platform::linux_impl {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // the kernel's own limit

util::Error os_error(int error_number) { return util::make_error(os_error_text(error_number)); }

fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

util::Result<std::string> link_text(const fs::path& link, off_t size_hint) {
  // One byte more than st_size, or 256 when the size is 0 or negative, so that a result filling
  // the whole buffer shows the text may have been cut off.
  std::vector<char> buffer(size_t(size_hint > 0 ? size_hint : 255) + 1);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return os_error(errno);
    // readlink adds no NUL, so only a count below the buffer size proves the text is complete.
    if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
    // Doubling stops once the buffer passes 65536 bytes, so the text can never grow without bound.
    if (buffer.size() > 65536) return os_error(ENAMETOOLONG);
    buffer.resize(buffer.size() * 2);  // the link changed since it was looked at
  }
}

}  // namespace

bool may_follow_link(const LinkInFolder& link) {
  if (link.link_owner == link.follower) return true;
  // Shared means sticky and writable by others.
  const bool shared_folder = (link.folder_mode & S_ISVTX) && (link.folder_mode & S_IWOTH);
  return !shared_folder || link.folder_owner == link.link_owner;
}

util::Result<fs::path> follow_final_links(const fs::path& target) {
  fs::path current = target;
  for (int followed = 0;; ++followed) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;  // a new file
      return os_error(errno);
    }
    if (!S_ISLNK(info.st_mode)) return current;
    // Checked only after the current path proves to be a link: a chain of exactly 40 links ends
    // normally, but a 41st link fails.
    if (followed == kMaxLinks) return os_error(ELOOP);
    const fs::path folder = folder_of(current);
    struct stat folder_info;
    if (::stat(folder.c_str(), &folder_info) != 0) return os_error(errno);
    if (!may_follow_link({info.st_uid, folder_info.st_uid, folder_info.st_mode, ::geteuid()}))
      return util::make_error(std::string(kForeignLinkText));
    auto text = link_text(current, info.st_size);
    if (!text) return std::move(text).error();
    const fs::path next(*text);
    // A relative target such as "b" in link /tmp/a becomes /tmp/b.
    current = next.is_absolute() ? next : folder / next;
  }
}

}  // namespace platform::linux_impl
