#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"
#include "tests/shell/plugins/window_state/temp_folder.hpp"

namespace platform {
namespace {

namespace testing = hostkit::testing;
using testing::TempFolder;

constexpr size_t kLimit = 1024;

size_t entries_in(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Lowers the largest file size this process may write, so a write past it
// fails as on a full disk (EFBIG instead of the SIGXFSZ signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(ReplaceOwnFile, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  testing::write_text(file, std::string(1000, 'o'));
  ASSERT_TRUE(replace_file_contents(file, "{}", InPlaceWrite::kRefused).ok());
  EXPECT_EQ(testing::read_text(file), "{}");
  EXPECT_EQ(entries_in(folder.path()), 1u);
  auto read = read_file_content(file, kLimit);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "{}");
}

TEST(ReplaceOwnFile, KeepsALinkAndThePermissionsOfTheOldFile) {
  TempFolder folder;
  const auto target = folder / "dotfiles-window-state.json";
  const auto link = folder / ".window-state.json";
  testing::write_text(target, "old");
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(target, link);

  ASSERT_TRUE(replace_file_contents(link, "new", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testing::read_text(target), "new");
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(entries_in(folder.path()), 2u);
}

TEST(ReplaceOwnFile, FailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  const std::string old_text = "{\n  \"main\": [1, 1, 0, 0, 0, 0, false, true, true, false]\n}";
  testing::write_text(file, old_text);
  {
    FileSizeLimit limit(16);
    auto status = replace_file_contents(file, std::string(4096, 'n'), InPlaceWrite::kRefused);
    EXPECT_FALSE(status.ok());
  }
  EXPECT_EQ(testing::read_text(file), old_text);
  EXPECT_EQ(entries_in(folder.path()), 1u) << "the temporary file was left behind";
}

TEST(ReplaceOwnFile, UnwritableFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  testing::write_text(file, "old");
  std::filesystem::permissions(
      folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(replace_file_contents(file, "new", InPlaceWrite::kRefused).ok());
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(testing::read_text(file), "old");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(ReplaceOwnFile, LinkToSomethingOtherThanAFileIsLeftAlone) {
  TempFolder folder;
  const auto fifo = folder / "pipe";
  const auto link = folder / ".window-state.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, link);
  EXPECT_FALSE(replace_file_contents(link, "new", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(entries_in(folder.path()), 2u);
}

TEST(ReplaceOwnFile, OddFileAtTheNameItselfMakesWay) {
  TempFolder folder;
  const auto file = folder / ".window-state.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  ASSERT_TRUE(replace_file_contents(file, "{}", InPlaceWrite::kRefused).ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(testing::read_text(file), "{}");
}

TEST(ReadFileContent, MissingFileOrFolderIsAnError) {
  TempFolder folder;
  EXPECT_FALSE(read_file_content(folder / "absent", kLimit).ok());
  EXPECT_FALSE(read_file_content(folder.path(), kLimit).ok());
}

TEST(ReadFileContent, ReadsOnlyARegularFileWithinTheLimitAndNeverWaits) {
  TempFolder folder;
  testing::write_text(folder / "file", "{}");
  testing::write_text(folder / "at-limit", std::string(kLimit, 'x'));
  testing::write_text(folder / "past-limit", std::string(kLimit + 1, 'x'));
  std::filesystem::create_symlink(folder / "file", folder / "link-to-file");
  std::filesystem::create_symlink("/dev/zero", folder / "link-to-zero");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool readable;
  };
  const Case cases[] = {
      {"file", true},        {"at-limit", true}, {"link-to-file", true},
      {"past-limit", false}, {"fifo", false},    {"link-to-zero", false},
  };
  for (const Case& c : cases) {
    auto content = read_file_content(folder / c.name, kLimit);
    EXPECT_EQ(content.ok(), c.readable) << c.name;
  }
  EXPECT_EQ(*read_file_content(folder / "link-to-file", kLimit), "{}");
}

}  // namespace
}  // namespace platform
