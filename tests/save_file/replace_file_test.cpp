// The file writer: a failure part-way must leave the chosen file as it was.

#include "host/src/replace_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/save_file/save_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using host::replace_file_contents;
using host::WriteSyscall;
using save_test::read_file;
using save_test::ScratchFolder;
using save_test::write_file;

// Views the string's characters as bytes without copying, so the span is valid only while `text`
// lives; a std::string built from a literal at the call lasts until the end of that call's full
// expression.
std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Keeps only the permission bits of `st_mode`, including setuid, setgid and sticky, and drops the
// file type, so the result compares directly with values such as 0640; a failed stat is recorded
// as a test failure.
unsigned mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Writes at most `limit` bytes in all, then fails every call as `failure`
// says (an errno, or 0 for a write that accepts nothing).
WriteSyscall failing_after(size_t limit, int failure) {
  // The running total sits in a shared_ptr that the by-value capture copies, so every copy of the
  // returned callable counts against one limit.
  auto written = std::make_shared<size_t>(0);
  return [=](int fd, const void* data, size_t size) -> ssize_t {
    if (*written >= limit) {
      if (failure == 0) return 0;
      errno = failure;
      return -1;
    }
    // Trims each call so the total never passes `limit`: with limit 3000 and 2500 already written,
    // a 4096-byte request reaches the kernel as at most 500 bytes, and the next call fails.
    const ssize_t n = ::write(fd, data, std::min(size, limit - *written));
    if (n > 0) *written += static_cast<size_t>(n);
    return n;
  };
}

TEST(ReplaceFile, FailedWritePartWayKeepsTheOldFileAndLeavesNoTemporary) {
  struct FailureCase {
    const char* what;
    size_t limit;
    int failure;
    std::string text;
  };
  // Limit 0 fails the very first write; limit 3000 lets part of the content land first, so there
  // is already a written temporary to discard. Failure 0 makes write return 0, which is expected
  // to be reported as "failed to write whole buffer" rather than as an errno.
  const FailureCase cases[] = {
      {"disk full", 3000, ENOSPC, "No space left on device (os error 28)"},
      {"no progress", 3000, 0, "failed to write whole buffer"},
      {"i/o error at once", 0, EIO, "Input/output error (os error 5)"},
  };
  const std::string content(10000, 'n');
  for (const auto& c : cases) {
    // Each failure kind runs over an existing target and a missing one; afterward no temporary may
    // remain, and an existing target keeps its old bytes.
    for (const bool existing : {true, false}) {
      ScratchFolder folder;
      const fs::path target = folder / "storyboard.png";
      if (existing) write_file(target, "old picture");

      const auto status =
          replace_file_contents(target, as_bytes(content), failing_after(c.limit, c.failure));

      ASSERT_FALSE(status.ok()) << c.what;
      EXPECT_EQ(status.error_message(), c.text) << c.what;
      if (existing) {
        EXPECT_EQ(read_file(target), "old picture") << c.what;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"storyboard.png"}) << c.what;
      } else {
        // With no earlier file, neither the target nor any temporary may have been created.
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
    // Odd-numbered calls fail with EINTR and even ones write at most 1000 bytes, so 5000 bytes
    // take five short writes and five interrupted calls: 10 calls in all.
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, 1000));
  };
  ASSERT_TRUE(replace_file_contents(folder / "a.csv", as_bytes(content), interrupting).ok());
  EXPECT_EQ(read_file(folder / "a.csv"), content);
  EXPECT_EQ(calls, 10);
}

// Contents larger than the writer's staging buffer go out in pieces; every
// byte must land in order, and a failure in a later piece still leaves the
// old file alone.
TEST(ReplaceFile, LargeContentLandsWholeOrNotAtAll) {
  std::string content(1'300'007, '\0');
  // A position-dependent pattern, so a piece written twice or out of order changes the result;
  // 1'300'007 bytes in 70'001-byte writes means 18 full pieces and a shorter last one.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 3);
  ScratchFolder folder;
  const fs::path target = folder / "script.pdf";
  write_file(target, "old script");

  const WriteSyscall short_writes = [](int fd, const void* data, size_t size) -> ssize_t {
    return ::write(fd, data, std::min<size_t>(size, 70'001));
  };
  ASSERT_TRUE(replace_file_contents(target, as_bytes(content), short_writes).ok());
  EXPECT_EQ(read_file(target), content);

  write_file(target, "old script");
  // Failing after 900'000 bytes puts the failure many pieces in, yet the old text must remain and
  // the folder must hold only the target.
  const auto failed = replace_file_contents(target, as_bytes(content), failing_after(900'000, ENOSPC));
  EXPECT_EQ(failed.error_message(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(target), "old script");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"script.pdf"});
}

TEST(ReplaceFile, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  ScratchFolder folder;
  // With umask 027 a new file is expected at 0640; the old mask is put back before the ASSERT so
  // an early return cannot leave it changed for later tests.
  const mode_t previous = ::umask(027);
  const auto created = replace_file_contents(folder / "new.csv", as_bytes("a"));
  ::umask(previous);
  ASSERT_TRUE(created.ok()) << created.error_message();
  EXPECT_EQ(mode_of(folder / "new.csv"), 0640u);

  write_file(folder / "shared.csv", "old");
  // Mode 0604 is not what the umask would produce, so finding it afterward shows the replaced file
  // kept its own mode.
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
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

TEST(ReplaceFile, WritableFileInAFolderClosedToTheUserIsWrittenInPlace) {
  ScratchFolder folder;
  const fs::path target = folder / "open.csv";
  write_file(target, "old");
  fs::permissions(target, fs::perms(0666));
  fs::permissions(folder.path(), fs::perms(0755));  // no temporary file may go here
  // When the tests run as root the step runs as an unprivileged user, so the folder's 0755 mode
  // denies it new entries and the file must be rewritten in place; only the original entry may
  // exist afterward.
  const std::string text = save_test::run_unprivileged([&] {
    const auto status = replace_file_contents(target, as_bytes("new content"));
    return status.ok() ? std::string("ok") : status.error_message();
  });
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"open.csv"});
}

}  // namespace
