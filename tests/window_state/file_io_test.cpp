/*
 * Tests that replacing the window-state file either writes the new content completely or leaves
 * the old file as it was. The tests also check that no temporary file is left behind, that a
 * symbolic link and the target's permissions survive, and that reading a missing file or a folder
 * fails. Write failures are forced with a lowered file-size limit and with a folder that cannot be
 * written.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "shell/plugins/window_state/file_io.hpp"
#include "tests/window_state/temp_folder.hpp"

namespace window_state {
namespace {

using testing::TempFolder;

// Counts folder entries, so that a temporary file left beside the state file shows up as an extra
// entry.
size_t entries_in(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Lowers the largest file size this process may write, so a write past it
// fails as on a full disk (EFBIG instead of the SIGXFSZ signal).
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, because a write past the limit would otherwise end the process.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit is raised again before the old handler comes back, so no write can still trip the
  // signal.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(ReplaceFileContent, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  testing::write_text(file, std::string(1000, 'o'));
  // The 1000-byte old content must not leave a tail behind the 2-byte new one.
  ASSERT_TRUE(replace_file_content(file, "{}").ok());
  EXPECT_EQ(testing::read_text(file), "{}");
  EXPECT_EQ(entries_in(folder.path()), 1u);
  auto read = read_file_content(file);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "{}");
}

TEST(ReplaceFileContent, KeepsALinkAndThePermissionsOfTheOldFile) {
  TempFolder folder;
  const auto target = folder / "dotfiles-window-state.json";
  const auto link = folder / ".window-state.json";
  testing::write_text(target, "old");
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(target, link);

  // Writing through the link must replace the target's content, not the link. Two entries means
  // the link still exists and no temporary file was left.
  ASSERT_TRUE(replace_file_content(link, "new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testing::read_text(target), "new");
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(entries_in(folder.path()), 2u);
}

TEST(ReplaceFileContent, FailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  const std::string old_text = "{\n  \"main\": [1, 1, 0, 0, 0, 0, false, true, true, false]\n}";
  testing::write_text(file, old_text);
  {
    // The 16-byte limit is below the 4096-byte write, so the write fails. The block ends the limit
    // before the old content is read back.
    FileSizeLimit limit(16);
    auto status = replace_file_content(file, std::string(4096, 'n'));
    EXPECT_FALSE(status.ok());
  }
  EXPECT_EQ(testing::read_text(file), old_text);
  EXPECT_EQ(entries_in(folder.path()), 1u) << "the temporary file was left behind";
}

TEST(ReplaceFileContent, UnwritableFolderKeepsTheOldFile) {
  // Root ignores folder permissions, so the write would succeed and the test would prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  testing::write_text(file, "old");
  std::filesystem::permissions(
      folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(replace_file_content(file, "new").ok());
  // Write permission comes back so that the folder's entries can be removed afterwards.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(testing::read_text(file), "old");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(ReadFileContent, MissingFileOrFolderIsAnError) {
  TempFolder folder;
  EXPECT_FALSE(read_file_content(folder / "absent").ok());
  // A folder exists but is not a readable file, so it is an error too.
  EXPECT_FALSE(read_file_content(folder.path()).ok());
}

}  // namespace
}  // namespace window_state
