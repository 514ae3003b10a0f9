// Links of the chosen file are followed under the kernel's rule for shared
// folders: a link that another user planted in a sticky, world-writable
// folder is refused; the user's own links keep working.

#include "platform/linux/link_following.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/replace_file.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using platform::linux_impl::kForeignLinkText;
using platform::linux_impl::LinkInFolder;
using platform::linux_impl::may_follow_link;
using test_files::as_bytes;
using test_files::read_file;
using test_files::ScratchFolder;
using test_files::write_file;

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 2000;

TEST(LinkFollowing, ALinkInASharedFolderIsFollowedOnlyForItsOwnerOrTheFolderOwner) {
  const struct {
    const char* what;
    LinkInFolder link;
    bool followed;
  } cases[] = {
      {"own link in /tmp", {kUser, 0, 01777, kUser}, true},
      {"another's link in /tmp", {kOther, 0, 01777, kUser}, false},
      {"another's link, even for root", {kOther, 0, 01777, 0}, false},
      {"the folder owner's link", {kOther, kOther, 01777, kUser}, true},
      {"folder not sticky", {kOther, 0, 0777, kUser}, true},
      {"sticky folder that others may not write", {kOther, 0, 01775, kUser}, true},
      {"sticky, only the group may write", {kOther, 0, 01770, kUser}, true},
      {"own link in a private folder", {kUser, kUser, 0700, kUser}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(may_follow_link(c.link), c.followed) << c.what;
}

// Real links and folders owned by other users (the tests run as root, which
// the rule binds as well).
class LinksOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    write_file(victim, "the user's script");
  }

  // A link at `link` to `to`, owned by `owner`.
  static void plant(const fs::path& link, const fs::path& to, uid_t owner) {
    fs::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
  }

  ScratchFolder folder;
  fs::path shared = folder / "tmp";
  fs::path victim = folder / "script.txt";
};

TEST_F(LinksOnDisk, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
  const fs::path planted = shared / "export.csv";
  plant(planted, victim, kOther);
  const auto status = platform::replace_file_contents(planted, as_bytes("page bytes"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error_message(), kForeignLinkText);
  EXPECT_EQ(read_file(victim), "the user's script");
  EXPECT_TRUE(fs::is_symlink(planted));

  // Reached through a link of the user's own, the planted one is still refused.
  const fs::path own = folder / "shortcut.csv";
  fs::create_symlink(planted, own);
  EXPECT_EQ(platform::replace_file_contents(own, as_bytes("page bytes")).error_message(),
            kForeignLinkText);
  EXPECT_EQ(read_file(victim), "the user's script");
}

TEST_F(LinksOnDisk, LinksOfTheUserOrOfTheFolderOwnerAreFollowedAndStayLinks) {
  const struct {
    const char* name;
    uid_t owner;
  } cases[] = {{"own.csv", 0}, {"folder-owner.csv", kUser}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = shared / c.name;
    plant(link, victim, c.owner);
    const auto status = platform::replace_file_contents(link, as_bytes(c.name));
    ASSERT_TRUE(status.ok()) << status.error_message();
    EXPECT_EQ(read_file(victim), c.name);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST_F(LinksOnDisk, ALinkLoopEndsWithTheSystemsError) {
  fs::create_symlink(folder / "b", folder / "a");
  fs::create_symlink(folder / "a", folder / "b");
  EXPECT_EQ(platform::replace_file_contents(folder / "a", as_bytes("x")).error_message(),
            "Too many levels of symbolic links (os error 40)");
}

}  // namespace
