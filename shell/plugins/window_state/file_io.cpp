#include "shell/plugins/window_state/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace window_state {
namespace {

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

util::Result<std::string> read_file_content(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error("cannot open", path, errno);
  std::string content;
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return os_error("cannot read", path, err);
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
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
