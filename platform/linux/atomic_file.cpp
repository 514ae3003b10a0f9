/*
 * Replaces a file through a temporary sibling. mkostemp creates the path plus a six-character
 * random suffix, the content is written in full, synced and closed, and rename then swaps it in.
 * Every failure after the temporary file exists goes through fail, which unlinks that file before
 * building the error text.
 */
#include "platform/linux/atomic_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/os_error.hpp"
#include "platform/linux/unique_fd.hpp"

namespace platform::linux_impl {
namespace {

util::Error failure(const std::filesystem::path& path, int error_number) {
  return util::make_error("cannot write " + path.string() + ": " + os_error_text(error_number));
}

}  // namespace

util::Status write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                   unsigned mode) {
  std::string temp = path.string() + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) return failure(path, errno);

  auto fail = [&](int error_number) {
    ::unlink(temp.c_str());
    return failure(path, error_number);
  };
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  // The loop repeats short writes and retries on EINTR until every byte is written. Empty content
  // writes nothing but is still synced and renamed.
  for (size_t done = 0; done < content.size();) {
    const ssize_t written = ::write(fd.get(), content.data() + done, content.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += size_t(written);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  // close() gives up the descriptor even when it reports an error.
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace platform::linux_impl
