/*
 * Exercises replace_file_contents and read_file_content on real files in a scratch folder. The
 * replace tests check the end state on disk: the new content, kept links and permissions, and the
 * old content surviving a failed write or an unwritable folder. They also count the folder's
 * entries, which shows whether a temporary file was left behind. FileSizeLimit makes a write fail
 * partway by lowering the process's file size limit for one scope. The read tests check which
 * paths read_file_content accepts under a byte cap: regular files up to the cap, read directly or
 * through a link, and none of the other cases shown.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"
#include "tests/support/scratch_files.hpp"

namespace platform {
namespace {

using test_files::read_file;
using test_files::run_unprivileged;
using test_files::ScratchFolder;
using test_files::write_file;

// Byte cap given to read_file_content; the read test writes files of exactly kLimit and kLimit + 1
// bytes to probe both sides of it.
constexpr size_t kLimit = 1024;

// Lowers the largest file size this process may write, so a write past it
// fails as on a full disk (EFBIG instead of the SIGXFSZ signal).
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, so a write past the limit returns an error instead of ending the
  // test process. Only the soft limit is lowered and the hard limit is kept, so the destructor is
  // allowed to raise it back.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Undoes both changes, so later tests in the same process can write at full size and get the
  // earlier SIGXFSZ handling back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  // Limits as read at construction; the destructor writes them back unchanged.
  rlimit old_{};
  // The handler that was installed before SIG_IGN replaced it.
  void (*old_handler_)(int) = nullptr;
};

// The file starts as 1000 'o' bytes, so reading back exactly "{}" shows that none of the old tail
// survives. One entry in the folder means no temporary sibling remains, and the read_file_content
// check shows the result also passes the capped reader.
TEST(ReplaceOwnFile, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  const auto file = folder / ".window-state.json";
  write_file(file, std::string(1000, 'o'));
  ASSERT_TRUE(replace_file_contents(file, "{}", InPlaceWrite::kRefused).ok());
  EXPECT_EQ(read_file(file), "{}");
  EXPECT_EQ(folder.entries().size(), 1u);
  auto read = read_file_content(file, kLimit);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "{}");
}

// Replacing through the link must write the target and leave the link itself in place. The
// target's owner-only permissions must survive, and two entries (target and link) mean no
// temporary file is left.
TEST(ReplaceOwnFile, KeepsALinkAndThePermissionsOfTheOldFile) {
  ScratchFolder folder;
  const auto target = folder / "dotfiles-window-state.json";
  const auto link = folder / ".window-state.json";
  write_file(target, "old");
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(target, link);

  ASSERT_TRUE(replace_file_contents(link, "new", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(folder.entries().size(), 2u);
}

// A 16-byte soft limit makes the 4096-byte write fail. The inner scope ends before the checks, so
// the limit is lifted by the time the file is read back.
TEST(ReplaceOwnFile, FailedWriteKeepsTheOldFile) {
  ScratchFolder folder;
  const auto file = folder / ".window-state.json";
  const std::string old_text = "{\n  \"main\": [1, 1, 0, 0, 0, 0, false, true, true, false]\n}";
  write_file(file, old_text);
  {
    FileSizeLimit limit(16);
    auto status = replace_file_contents(file, std::string(4096, 'n'), InPlaceWrite::kRefused);
    EXPECT_FALSE(status.ok());
  }
  EXPECT_EQ(read_file(file), old_text);
  EXPECT_EQ(folder.entries().size(), 1u) << "the temporary file was left behind";
}

// At 0555 no new entry can be created in the folder. The call runs inside run_unprivileged and
// reports its result as the string "replaced" or "refused"; afterwards the file must still read
// "old", with no extra entry.
TEST(ReplaceOwnFile, UnwritableFolderKeepsTheOldFile) {
  ScratchFolder folder;
  const auto file = folder / ".window-state.json";
  write_file(file, "old");
  // Closed to writing for everyone; run as an ordinary user, since folder
  // permissions do not bind root.
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
  const std::string outcome = run_unprivileged([&] {
    return std::string(replace_file_contents(file, "new", InPlaceWrite::kRefused).ok() ? "replaced"
                                                                                       : "refused");
  });
  EXPECT_EQ(outcome, "refused");
  EXPECT_EQ(read_file(file), "old");
  EXPECT_EQ(folder.entries().size(), 1u);
}

// A link whose target is a FIFO is refused and both are left as they were: the link stays a link,
// the FIFO stays a FIFO, and no third entry appears.
TEST(ReplaceOwnFile, LinkToSomethingOtherThanAFileIsLeftAlone) {
  ScratchFolder folder;
  const auto fifo = folder / "pipe";
  const auto link = folder / ".window-state.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, link);
  EXPECT_FALSE(replace_file_contents(link, "new", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(folder.entries().size(), 2u);
}

// Unlike a link to a FIFO, a FIFO at the name itself is replaced by a regular file holding the new
// content.
TEST(ReplaceOwnFile, OddFileAtTheNameItselfMakesWay) {
  ScratchFolder folder;
  const auto file = folder / ".window-state.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  ASSERT_TRUE(replace_file_contents(file, "{}", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(read_file(file), "{}");
}

// Both an absent name and a folder path give an error rather than empty content.
TEST(ReadFileContent, MissingFileOrFolderIsAnError) {
  ScratchFolder folder;
  EXPECT_FALSE(read_file_content(folder / "absent", kLimit).ok());
  EXPECT_FALSE(read_file_content(folder.path(), kLimit).ok());
}

// The link to /dev/zero, an endless device, and the FIFO, which has no writer, must both fail
// rather than block the reader or read past the cap.
TEST(ReadFileContent, ReadsOnlyARegularFileWithinTheLimitAndNeverWaits) {
  ScratchFolder folder;
  write_file(folder / "file", "{}");
  write_file(folder / "at-limit", std::string(kLimit, 'x'));
  write_file(folder / "past-limit", std::string(kLimit + 1, 'x'));
  std::filesystem::create_symlink(folder / "file", folder / "link-to-file");
  std::filesystem::create_symlink("/dev/zero", folder / "link-to-zero");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool readable;
  };
  // A file of exactly kLimit bytes is readable and one of kLimit + 1 is not, so the cap is
  // inclusive.
  const Case cases[] = {
      {"file", true},        {"at-limit", true}, {"link-to-file", true},
      {"past-limit", false}, {"fifo", false},    {"link-to-zero", false},
  };
  for (const Case& c : cases) {
    auto content = read_file_content(folder / c.name, kLimit);
    EXPECT_EQ(content.ok(), c.readable) << c.name;
  }
  // The link case is also checked for its content, which shows the link is followed to its
  // target's bytes.
  EXPECT_EQ(*read_file_content(folder / "link-to-file", kLimit), "{}");
}

}  // namespace
}  // namespace platform
