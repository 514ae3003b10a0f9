// The file writer: a failure part-way must leave the chosen file as it was.

#include "platform/replace_file.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>

#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using platform::InPlaceWrite;
using platform::replace_file_contents;
using platform::WriteSyscall;
using test_files::as_bytes;
using test_files::read_file;
using test_files::run_in_child;
using test_files::ScratchFolder;
using test_files::write_file;

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits.
unsigned mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Writes at most `limit` bytes in all, then fails every call as `failure`
// says (an errno, or 0 for a write that accepts nothing).
WriteSyscall failing_after(size_t limit, int failure) {
  // The count lives behind a shared_ptr, so every copy of the returned callable adds to the same
  // total. For example, with limit 3000 a 10000-byte call passes min(10000, 3000 - 0) = 3000 to
  // write, and each later call fails.
  auto written = std::make_shared<size_t>(0);
  return [=](int fd, const void* data, size_t size) -> ssize_t {
    if (*written >= limit) {
      // A failure of 0 makes the write report zero bytes, which the writer is expected to report
      // as "failed to write whole buffer" rather than loop on.
      if (failure == 0) return 0;
      errno = failure;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, limit - *written));
    if (n > 0) *written += static_cast<size_t>(n);
    return n;
  };
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// From here on, this process's file system has no unnamed files: opening one
// fails as on a file system without them.
void refuse_unnamed_files() {
#if defined(__x86_64__)
  // Calls from another architecture jump to allow. For x86-64 only openat is looked at: the "0, 3"
  // jump sends any other call three instructions on to the final allow. An openat fails with
  // EOPNOTSUPP only when its flags carry the bits O_TMPFILE adds to O_DIRECTORY, so plain
  // directory opens still work.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // flags, low half
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // The length field is an unsigned short, hence the cast of the instruction count.
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // No-new-privileges must be set before an unprivileged process may install a filter. Once
  // installed, a filter stays for the rest of the process, so it is only ever set up inside a
  // child. Exit codes 4 and 5 keep setup failures apart.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(4);
#else
  ::_exit(5);  // the filter above reads x86-64 system calls only
#endif
}

// The new content is unnamed while it is written, where the file system
// allows; elsewhere it has a hidden name, and either way only the finished
// file shows under the target's name.
TEST(ReplaceFile, NewContentIsUnnamedWhileWrittenOrHiddenWhereTheFileSystemHasNoUnnamedFiles) {
  const std::string content(600'000, 'c');
  // Runs once on the normal file system and once with unnamed-file opens refused, each time in a
  // child, so the filter never reaches the test process.
  for (const bool unnamed_files : {true, false}) {
    SCOPED_TRACE(unnamed_files);
    ScratchFolder folder;
    const fs::path target = folder / "shots.csv";
    write_file(target, "old table");
    const std::string seen = run_in_child([&] {
      if (!unnamed_files) refuse_unnamed_files();
      std::string while_writing;
      // The folder is listed at the first write call, while the new content is being written but
      // is not yet in place.
      const WriteSyscall looking = [&](int fd, const void* data, size_t size) -> ssize_t {
        if (while_writing.empty()) while_writing = joined(folder.entries());
        return ::write(fd, data, size);
      };
      const auto status =
          replace_file_contents(target, as_bytes(content), InPlaceWrite::kAllowed, looking);
      // The child hands back a single string, so the listing and the outcome are joined with '|'
      // and split again at the first bar below.
      return while_writing + "|" + (status.ok() ? "ok" : status.error_message());
    });
    const auto bar = seen.find('|');
    ASSERT_NE(bar, std::string::npos) << seen;
    EXPECT_EQ(seen.substr(bar + 1), "ok");
    const std::string while_writing = seen.substr(0, bar);
    if (unnamed_files) {
      EXPECT_EQ(while_writing, "shots.csv");
    } else {
      // The hidden temporary starts with a dot and so sorts before shots.csv. Its name must start
      // with ".lorivex-save-" and end in ".tmp".
      EXPECT_EQ(while_writing.rfind(".lorivex-save-", 0), 0u) << while_writing;
      EXPECT_NE(while_writing.find(".tmp shots.csv"), std::string::npos) << while_writing;
    }
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"shots.csv"});
  }
}

// kill -9 half-way through a large save: the chosen file keeps its old
// content and not one byte of the new one stays on disk.
TEST(ReplaceFile, KilledHalfWayThroughALargeSaveLeavesNothingBehind) {
  // At 64 MiB, the child is still writing long enough to be caught half-way and killed.
  constexpr size_t kSize = 64 << 20;
  const std::string content(kSize, 'k');
  ScratchFolder folder;
  const fs::path target = folder / "storyboard.png";
  write_file(target, "old picture");

  int halfway[2];
  ASSERT_EQ(::pipe(halfway), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    size_t written = 0;
    // Once half the bytes are out, the child writes one byte to the pipe and sleeps forever, so
    // the kill lands while the new content is open and unfinished.
    const WriteSyscall stalling = [&](int fd, const void* data, size_t size) -> ssize_t {
      if (written >= kSize / 2) {
        (void)!::write(halfway[1], "h", 1);
        for (;;) ::pause();  // killed here
      }
      const ssize_t n = ::write(fd, data, size);
      if (n > 0) written += size_t(n);
      return n;
    };
    (void)replace_file_contents(target, as_bytes(content), InPlaceWrite::kAllowed, stalling);
    ::_exit(0);
  }
  ::close(halfway[1]);
  char mark = 0;
  // The parent has closed its write end, so a child that exits without getting half-way makes this
  // read return 0 instead of blocking.
  ASSERT_EQ(::read(halfway[0], &mark, 1), 1) << "the child never got half-way";
  ::close(halfway[0]);

  // Half of the bytes are in the child's new file in that folder by now.
  off_t in_flight = 0;
  // Goes through the child's open descriptors for any file inside the folder and keeps the largest
  // size. This shows the half-written content really exists before the kill.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd")) {
    std::error_code error;
    const fs::path file = fs::read_symlink(fd.path(), error);
    struct stat info;
    if (!error && file.parent_path() == folder.path() && ::stat(fd.path().c_str(), &info) == 0)
      in_flight = std::max(in_flight, info.st_size);
  }
  EXPECT_GE(in_flight, off_t(kSize / 2));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Any bytes in any entry other than the target count as left behind.
  uintmax_t left_behind = 0;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path() != target) left_behind += fs::file_size(entry.path());
  std::printf("bytes left behind after kill -9 during a %zu MiB save: %ju\n", kSize >> 20,
              left_behind);
  EXPECT_EQ(left_behind, 0u);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"storyboard.png"});
  EXPECT_EQ(read_file(target), "old picture");
}

TEST(ReplaceFile, FailedWritePartWayKeepsTheOldFileAndLeavesNoTemporary) {
  struct FailureCase {
    const char* what;
    size_t limit;
    int failure;
    std::string text;
  };
  // Each case pairs an injected failure with the exact message the writer must give. In "no
  // progress", writes return 0 after 3000 bytes; in "i/o error at once", the very first write
  // fails.
  const FailureCase cases[] = {
      {"disk full", 3000, ENOSPC, "No space left on device (os error 28)"},
      {"no progress", 3000, 0, "failed to write whole buffer"},
      {"i/o error at once", 0, EIO, "Input/output error (os error 5)"},
  };
  const std::string content(10000, 'n');
  for (const auto& c : cases) {
    // The test runs both with an old file to keep and with none. With none, a failed save must
    // leave the folder empty.
    for (const bool existing : {true, false}) {
      ScratchFolder folder;
      const fs::path target = folder / "storyboard.png";
      if (existing) write_file(target, "old picture");

      const auto status = replace_file_contents(target, as_bytes(content), InPlaceWrite::kAllowed,
                                                failing_after(c.limit, c.failure));

      ASSERT_FALSE(status.ok()) << c.what;
      EXPECT_EQ(status.error_message(), c.text) << c.what;
      if (existing) {
        EXPECT_EQ(read_file(target), "old picture") << c.what;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"storyboard.png"}) << c.what;
      } else {
        EXPECT_TRUE(folder.entries().empty()) << c.what;
      }
    }
  }
}

TEST(ReplaceFile, InterruptedAndShortWritesAreRetried) {
  ScratchFolder folder;
  const std::string content(5000, 'x');
  int calls = 0;
  const WriteSyscall interrupting = [&](int fd, const void* data, size_t size) -> ssize_t {
    // Odd calls fail with EINTR and even calls write at most 1000 bytes. The 5000 bytes therefore
    // take 5 short writes and 5 interruptions, 10 calls in all.
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, 1000));
  };
  ASSERT_TRUE(replace_file_contents(folder / "a.csv", as_bytes(content), InPlaceWrite::kAllowed,
                                    interrupting)
                  .ok());
  EXPECT_EQ(read_file(folder / "a.csv"), content);
  EXPECT_EQ(calls, 10);
}

// Contents larger than the writer's staging buffer go out in pieces; every
// byte must land in order, and a failure in a later piece still leaves the
// old file alone.
TEST(ReplaceFile, LargeContentLandsWholeOrNotAtAll) {
  // An odd size filled with a varying byte pattern, so a piece that is written twice, dropped or
  // out of order changes the file.
  std::string content(1'300'007, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 3);
  ScratchFolder folder;
  const fs::path target = folder / "script.pdf";
  write_file(target, "old script");

  // Capping each write at 70,001 bytes makes every piece end at an odd offset.
  const WriteSyscall short_writes = [](int fd, const void* data, size_t size) -> ssize_t {
    return ::write(fd, data, std::min<size_t>(size, 70'001));
  };
  ASSERT_TRUE(
      replace_file_contents(target, as_bytes(content), InPlaceWrite::kAllowed, short_writes).ok());
  EXPECT_EQ(read_file(target), content);

  write_file(target, "old script");
  // The failure comes after 900,000 of the 1,300,007 bytes, well past the first pieces, and must
  // still leave "old script" in place.
  const auto failed = replace_file_contents(target, as_bytes(content), InPlaceWrite::kAllowed,
                                            failing_after(900'000, ENOSPC));
  EXPECT_EQ(failed.error_message(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(target), "old script");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"script.pdf"});
}

TEST(ReplaceFile, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  ScratchFolder folder;
  // The umask is process-wide, so it is put back right after the one call. 0666 masked by 027
  // gives the expected 0640.
  const mode_t previous = ::umask(027);
  const auto created = replace_file_contents(folder / "new.csv", as_bytes("a"));
  ::umask(previous);
  ASSERT_TRUE(created.ok()) << created.error_message();
  EXPECT_EQ(mode_of(folder / "new.csv"), 0640u);

  write_file(folder / "shared.csv", "old");
  // The replaced file must keep 0604 and must not take the mode a fresh file would get.
  fs::permissions(folder / "shared.csv", fs::perms(0604));
  ASSERT_TRUE(replace_file_contents(folder / "shared.csv", as_bytes("new")).ok());
  EXPECT_EQ(mode_of(folder / "shared.csv"), 0604u);
  EXPECT_EQ(read_file(folder / "shared.csv"), "new");
}

TEST(ReplaceFile, ThroughALinkTheLinkStaysAndItsFileChanges) {
  ScratchFolder folder;
  write_file(folder / "real.csv", "old");
  fs::create_symlink(folder / "real.csv", folder / "link.csv");
  ASSERT_TRUE(replace_file_contents(folder / "link.csv", as_bytes("new")).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
  EXPECT_EQ(read_file(folder / "real.csv"), "new");
  // Only the link and its file remain, with no temporary left beside either.
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

TEST(ReplaceFile, ADanglingRelativeLinkGetsItsFileCreatedAndStaysALink) {
  ScratchFolder folder;
  fs::create_directory(folder / "exports");
  // The link's target is relative to the exports folder, so "../made.csv" names made.csv in the
  // scratch folder, and that is where the file must be created.
  fs::create_symlink("../made.csv", folder / "exports" / "latest.csv");
  const auto status = replace_file_contents(folder / "exports" / "latest.csv", as_bytes("new"));
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(read_file(folder / "made.csv"), "new");
  EXPECT_TRUE(fs::is_symlink(folder / "exports" / "latest.csv"));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"exports", "made.csv"}));
}

TEST(ReplaceFile, WritableFileInAFolderClosedToTheUserIsWrittenInPlace) {
  ScratchFolder folder;
  const fs::path target = folder / "open.csv";
  write_file(target, "old");
  fs::permissions(target, fs::perms(0666));
  // The file is writable by all, but only the owner may add entries to the folder. A writer
  // without privileges therefore cannot put a temporary beside the file and has to write the file
  // itself.
  fs::permissions(folder.path(), fs::perms(0755));  // no temporary file may go here
  const std::string text = test_files::run_unprivileged([&] {
    const auto status = replace_file_contents(target, as_bytes("new content"));
    return status.ok() ? std::string("ok") : status.error_message();
  });
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"open.csv"});
}

}  // namespace
