#include "host/src/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace host {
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

util::Error os_error(int error_number) { return util::make_error(os_error_text(error_number)); }

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting what close(2) says (NFS reports late write errors there).
  util::Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
    return {};
  }

 private:
  int fd_;
};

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
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return os_error(errno);
  if (auto written = write_all(file.get(), bytes, write_syscall); !written) return written;
  return file.close();
}

std::string temporary_name() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".lorivex-save-%012llx.tmp",
                static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
  return name;
}

struct TemporaryFile {
  fs::path path;
  int fd = -1;
  int error_number = 0;
};

// A new file beside `target`, created with the usual mode (0666 less the umask).
TemporaryFile create_temporary_beside(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    fs::path candidate = folder / temporary_name();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {std::move(candidate), fd, 0};
    if (errno != EEXIST) return {{}, -1, errno};
  }
  return {{}, -1, EEXIST};
}

// The file a symbolic link finally names, so that the link stays a link.
// Empty when the link leads nowhere.
fs::path resolve_links(const fs::path& target) {
  struct stat link_info;
  if (::lstat(target.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (real == nullptr) return {};
  fs::path resolved(real);
  std::free(real);
  return resolved;
}

void sync_folder_of(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());  // best effort: the data itself is on disk already
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* message = ::strerror_r(error_number, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

util::Status replace_file_contents(const fs::path& target, std::span<const uint8_t> bytes,
                                   const WriteSyscall& write_syscall) {
  const WriteSyscall& write_fn = write_syscall ? write_syscall : WriteSyscall(system_write);

  const fs::path path = resolve_links(target);
  if (path.empty()) return write_in_place(target, bytes, write_fn);

  struct stat existing;
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return os_error(errno);
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return write_in_place(path, bytes, write_fn);
    // Renaming needs only the folder's permission; the file's own must hold too.
    FileDescriptor probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!probe.valid()) return os_error(errno);
  }

  TemporaryFile temporary = create_temporary_beside(path);
  if (temporary.fd < 0) {
    const int error_number = temporary.error_number;
    if (error_number == EACCES || error_number == EPERM)
      return write_in_place(path, bytes, write_fn);
    return os_error(error_number);
  }
  FileDescriptor file(temporary.fd);
  auto discard = [&](util::Error error) -> util::Status {
    ::unlink(temporary.path.c_str());
    return error;
  };

  if (exists) {
    // Keep the replaced file's permissions and, where allowed, its owner.
    if (::fchmod(file.get(), existing.st_mode & 07777) != 0) return discard(os_error(errno));
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
      (void)::fchown(file.get(), existing.st_uid, existing.st_gid);
  }
  if (auto written = write_all(file.get(), bytes, write_fn); !written)
    return discard(std::move(written).error());
  if (::fsync(file.get()) != 0) return discard(os_error(errno));
  if (auto closed = file.close(); !closed) return discard(std::move(closed).error());
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) return discard(os_error(errno));
  sync_folder_of(path);
  return {};
}

}  // namespace host
