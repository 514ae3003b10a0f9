/*
 * Reads a whole regular file of at most max_size bytes. It opens the file without blocking, checks
 * its type and size with fstat on that same descriptor, then reads in 64 KiB chunks, retrying
 * reads that a signal interrupted.
 */
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/unique_fd.hpp"

namespace platform {
namespace {

using platform::linux_impl::UniqueFd;

util::Error os_error(const std::string& what, const std::filesystem::path& path, int err) {
  return util::make_error(what + " " + path.string() + ": " + std::strerror(err));
}

}  // namespace

util::Result<std::string> read_file_content(const std::filesystem::path& path, size_t max_size) {
  // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    // errno is saved before the message is built, since string work could overwrite it.
    const int err = errno;
    return os_error("cannot open", path, err);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int err = errno;
    return os_error("cannot read", path, err);
  }
  // Directories, FIFOs and devices are refused before any read.
  if (!S_ISREG(info.st_mode)) return util::make_error("not a regular file: " + path.string());
  const util::Error too_large =
      util::make_error("larger than " + std::to_string(max_size) + " bytes: " + path.string());
  // Checked before reading, so an oversized file fails at once: a max_size of 100 with st_size 101
  // fails, while 100 passes.
  if (static_cast<uintmax_t>(info.st_size) > max_size) return too_large;
  std::string content;
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A zero-byte read marks the end of the file.
    if (n == 0) break;
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      return os_error("cannot read", path, err);
    }
    content.append(buffer, static_cast<size_t>(n));
    // A total exactly equal to max_size is still accepted.
    if (content.size() > max_size) return too_large;  // it grew while being read
  }
  return content;
}

}  // namespace platform
