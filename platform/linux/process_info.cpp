// What the running process knows about itself, read from /proc.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/linux/os_error.hpp"
#include "platform/process.hpp"

namespace platform {

std::vector<std::string> command_line_args() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // The whole file is read at once, and an empty or unreadable file gives no arguments.
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Every argument, the empty one too, is followed by one NUL byte.
  std::vector<std::string> args;
  size_t start = 0;
  // For "a\0\0b\0" this gives "a", "", "b". The final NUL adds no empty argument because the loop
  // stops at the end of the bytes.
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    // A last argument without a closing NUL is still kept.
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

util::Result<std::filesystem::path> current_exe() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return util::make_error(linux_impl::os_error_text(errno));
    }
    // A length equal to the buffer size may be a cut-off path, so the buffer doubles and the read
    // is retried.
    if (size_t(length) < buffer.size()) {
      buffer.resize(size_t(length));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string current_dir_utf8() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE means the buffer was too small; any other failure yields an empty string.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  // getcwd ends the path with a NUL, and the path is trimmed there.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace platform
