#include "shell/plugins/window_state/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/unique_fd.hpp"

namespace window_state {
namespace {

using platform::linux_impl::UniqueFd;

util::Error os_error(const std::string& what, const std::filesystem::path& path, int err) {
  return util::make_error(what + " " + path.string() + ": " + std::strerror(err));
}

bool write_all(int fd, std::string_view content, int& err) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A name in the same folder (so the rename stays on one file system) that no
// other writer in this or another process picks.
std::filesystem::path temp_path_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::string name = path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  return path.parent_path() / name;
}

// Makes the rename itself durable; a folder that cannot be synced is no fault.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

util::Result<std::string> read_file_content(const std::filesystem::path& path, size_t max_size) {
  // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    const int err = errno;
    return os_error("cannot open", path, err);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int err = errno;
    return os_error("cannot read", path, err);
  }
  if (!S_ISREG(info.st_mode)) return util::make_error("not a regular file: " + path.string());
  const util::Error too_large =
      util::make_error("larger than " + std::to_string(max_size) + " bytes: " + path.string());
  if (static_cast<uintmax_t>(info.st_size) > max_size) return too_large;
  std::string content;
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      return os_error("cannot read", path, err);
    }
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > max_size) return too_large;  // it grew while being read
  }
  return content;
}

util::Status replace_file_content(const std::filesystem::path& link_or_file,
                                  std::string_view content) {
  // A linked file (say, from a dotfiles folder) is replaced where it lives,
  // so the link stays.
  std::error_code ec;
  std::filesystem::path path = link_or_file;
  if (std::filesystem::is_symlink(link_or_file, ec)) {
    auto target = std::filesystem::weakly_canonical(link_or_file, ec);
    if (!ec) path = target;
    // Renaming over the target of a link to /dev/null or a FIFO would
    // replace that node itself (as root, even /dev/zero).
    const auto type = std::filesystem::status(path, ec).type();
    if (type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::not_found) {
      return util::make_error("not a regular file: " + path.string());
    }
  }

  const std::filesystem::path temp = temp_path_beside(path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return os_error("cannot create", temp, errno);

  int err = 0;
  bool ok = true;
  // The new file keeps the permissions the user gave the old one.
  struct stat old_file {};
  if (::stat(path.c_str(), &old_file) == 0 && ::fchmod(fd, old_file.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  ok = ok && write_all(fd, content, err);
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return os_error("cannot write", path, err);
  }
  sync_folder(path.parent_path());
  return {};
}

}  // namespace window_state
