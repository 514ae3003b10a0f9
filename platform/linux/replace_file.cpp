#include "platform/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/linux/link_following.hpp"
#include "platform/linux/os_error.hpp"
#include "platform/linux/unique_fd.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One write(2) call never takes more; Linux itself stops just short of 2 GiB.
constexpr size_t kMaxWriteChunk = size_t{1} << 30;
// Large contents pass through a buffer of this size that stays in the
// processor's cache. The kernel's copy out of a large buffer that is not in
// cache runs at a fraction of memory speed on virtual machines (200 MB: 0.35 s
// against 0.04 s through the small buffer); the extra user-space copy costs
// far less and keeps the write at the disk's pace.
constexpr size_t kStagingSize = 256 * 1024;
constexpr int kTemporaryNameAttempts = 100;

ssize_t system_write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

using linux_impl::follow_final_links;
using linux_impl::os_error_text;

util::Error os_error(int error_number) { return util::make_error(os_error_text(error_number)); }

// Closes now, reporting what close(2) says.
util::Status close_reporting(linux_impl::UniqueFd& fd) {
  if (fd.close() != 0 && errno != EINTR) return os_error(errno);
  return {};
}

util::Status write_all_direct(int fd, std::span<const uint8_t> bytes,
                              const WriteSyscall& write_syscall) {
  size_t written = 0;
  while (written < bytes.size()) {
    const size_t chunk = std::min(bytes.size() - written, kMaxWriteChunk);
    const ssize_t n = write_syscall(fd, bytes.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return util::make_error(std::string(kShortWriteText));
    written += static_cast<size_t>(n);
  }
  return {};
}

util::Status write_all(int fd, std::span<const uint8_t> bytes, const WriteSyscall& write_syscall) {
  if (bytes.size() <= kStagingSize) return write_all_direct(fd, bytes, write_syscall);
  std::vector<uint8_t> staging(kStagingSize);
  for (size_t offset = 0; offset < bytes.size(); offset += kStagingSize) {
    const auto piece = bytes.subspan(offset, std::min(kStagingSize, bytes.size() - offset));
    std::memcpy(staging.data(), piece.data(), piece.size());
    if (auto written = write_all_direct(fd, std::span(staging.data(), piece.size()), write_syscall);
        !written)
      return written;
  }
  return {};
}

// Create or truncate, then write everything: the only way for targets that
// cannot be replaced by renaming.
util::Status write_in_place(const fs::path& path, std::span<const uint8_t> bytes,
                            const WriteSyscall& write_syscall) {
  linux_impl::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return os_error(errno);
  if (auto written = write_all(file.get(), bytes, write_syscall); !written) return written;
  return close_reporting(file);
}

std::string temporary_name() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".lorivex-save-%012llx.tmp",
                static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
  return name;
}

fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Gives `create` fresh hidden names in `folder` until it succeeds or fails
// for another reason than a taken name; the errno, or 0 with `chosen` set.
template <class Create>
int at_free_name(const fs::path& folder, fs::path& chosen, Create create) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    fs::path candidate = folder / temporary_name();
    if (create(candidate)) {
      chosen = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The file that takes the new content before it takes the target's place.
// Unnamed where the file system allows, so that a process that dies while
// writing leaves nothing behind; otherwise under a hidden name, which the
// writer removes on every failure it sees.
struct NewContent {
  linux_impl::UniqueFd file;
  fs::path name;  // empty while unnamed
};

// Creates it in `folder` with the usual mode (0666 less the umask); the errno
// on failure.
int create_new_content(const fs::path& folder, NewContent& content) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    content.file.reset(fd);
    return 0;
  }
  // EISDIR: a kernel without unnamed files; the others: a file system without.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  return at_free_name(folder, content.name, [&](const fs::path& candidate) {
    const int named = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    content.file.reset(named);
    return named >= 0;
  });
}

// Links the complete unnamed file into `folder` under a hidden name (it
// cannot be linked over an existing file, so it is renamed from there).
int name_new_content(const fs::path& folder, NewContent& content) {
  const std::string self = "/proc/self/fd/" + std::to_string(content.file.get());
  return at_free_name(folder, content.name, [&](const fs::path& candidate) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

void sync_folder(const fs::path& folder) {
  linux_impl::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());  // best effort: the data itself is on disk already
}

}  // namespace

util::Status replace_file_contents(const fs::path& target, std::span<const uint8_t> bytes,
                                   InPlaceWrite in_place, const WriteSyscall& write_syscall) {
  const WriteSyscall& write_fn = write_syscall ? write_syscall : WriteSyscall(system_write);

  auto followed = follow_final_links(target);
  if (!followed) return std::move(followed).error();
  const fs::path& path = *followed;
  const fs::path folder = folder_of(path);

  struct stat existing;
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return os_error(errno);
  if (exists) {
    if (!S_ISREG(existing.st_mode)) {
      if (in_place == InPlaceWrite::kAllowed) return write_in_place(path, bytes, write_fn);
      // An odd file at the name itself makes way for the new one; renaming
      // over the target of a link (say, to /dev/null) would replace that
      // node itself.
      if (path != target) return util::make_error("not a regular file: " + path.string());
    } else {
      // Renaming needs only the folder's permission; the file's own must hold too.
      linux_impl::UniqueFd probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
      if (!probe.valid()) return os_error(errno);
    }
  }

  NewContent content;
  if (const int error_number = create_new_content(folder, content); error_number != 0) {
    if ((error_number == EACCES || error_number == EPERM) && in_place == InPlaceWrite::kAllowed)
      return write_in_place(path, bytes, write_fn);
    return os_error(error_number);
  }
  auto discard = [&](util::Error error) -> util::Status {
    if (!content.name.empty()) ::unlink(content.name.c_str());
    return error;
  };

  if (exists) {
    // Keep the replaced file's permissions and, where allowed, its owner.
    if (::fchmod(content.file.get(), existing.st_mode & 07777) != 0)
      return discard(os_error(errno));
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
      (void)::fchown(content.file.get(), existing.st_uid, existing.st_gid);
  }
  if (auto written = write_all(content.file.get(), bytes, write_fn); !written)
    return discard(std::move(written).error());
  if (::fsync(content.file.get()) != 0) return discard(os_error(errno));
  if (content.name.empty()) {
    if (const int error_number = name_new_content(folder, content); error_number != 0)
      return os_error(error_number);
  }
  if (auto closed = close_reporting(content.file); !closed)
    return discard(std::move(closed).error());
  if (::rename(content.name.c_str(), path.c_str()) != 0) return discard(os_error(errno));
  sync_folder(folder);
  return {};
}

}  // namespace platform
