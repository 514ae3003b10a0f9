// Where the per-user folders are, for each state of the environment.
#include "platform/folders.hpp"
#include "platform/base_folders.hpp"
#include "platform/linux/home_folder.hpp"
#include "tests/support/scratch_files.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

// Sets or unsets variables for one scope and restores them after.
class ScopedEnv {
 public:
  // Records the variable's current value, or the fact that it is unset, before changing it;
  // passing nullopt unsets the variable.
  void set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~ScopedEnv() {
    // Restores in reverse order, so if one name was set twice, the value recorded first is the one
    // left at the end.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Names are kept as the caller's pointers; every caller here passes a string literal.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The cases trace the fallback order. An absolute XDG_CONFIG_HOME is used as given, while a
// relative or empty one gives way to HOME/.config. A missing or non-absolute HOME falls back to
// the passwd home; for example, XDG unset with HOME "not/absolute" gives passwd_home +
// "/.config/com.example.lorivex".
TEST(Folders, ConfigDirFollowsXdgThenHomeThenPasswd) {
  // Read from the passwd database; this is the expected base whenever neither variable can be
  // used.
  const std::string passwd_home = ::getpwuid(::getuid())->pw_dir;
  const struct {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"/x/cfg", "/h", "/x/cfg/com.example.lorivex"},
      {"relative/cfg", "/h", "/h/.config/com.example.lorivex"},
      {"", "/h", "/h/.config/com.example.lorivex"},
      {std::nullopt, "/h", "/h/.config/com.example.lorivex"},
      {std::nullopt, std::nullopt, passwd_home + "/.config/com.example.lorivex"},
      {std::nullopt, "not/absolute", passwd_home + "/.config/com.example.lorivex"},
  };
  for (const auto& c : cases) {
    // A fresh ScopedEnv per case puts both variables back at the end of each iteration.
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.set("HOME", c.home);
    auto dir = platform::config_dir("com.example.lorivex");
    ASSERT_TRUE(dir.ok()) << dir.error_message();
    EXPECT_EQ(dir->string(), c.expected);
  }
}

// Empty, ".", "..", and any identifier containing a slash are refused, so the identifier cannot
// leave the config folder or nest below it.
TEST(Folders, IdentifierThatIsNoSingleFolderNameIsRefused) {
  for (const char* bad : {"", ".", "..", "../evil", "a/b"}) {
    EXPECT_FALSE(platform::config_dir(bad).ok()) << bad;
  }
}

// Same XDG rules as config_dir, with HOME fixed at "/h"; an identifier containing ".." is refused
// here too.
TEST(Folders, CacheDirFollowsXdgThenHome) {
  const struct {
    std::optional<std::string> xdg_cache_home;
    std::string expected;
  } cases[] = {
      {"/x/cache", "/x/cache/com.example.lorivex"},
      {"relative/cache", "/h/.cache/com.example.lorivex"},
      {"", "/h/.cache/com.example.lorivex"},
      {std::nullopt, "/h/.cache/com.example.lorivex"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("XDG_CACHE_HOME", c.xdg_cache_home);
    env.set("HOME", "/h");
    auto dir = platform::linux_impl::cache_dir("com.example.lorivex");
    ASSERT_TRUE(dir.ok()) << dir.error_message();
    EXPECT_EQ(dir->string(), c.expected);
  }
  EXPECT_FALSE(platform::linux_impl::cache_dir("../evil").ok());
}

TEST(BaseFolders, FollowXdgAndUserDirs) {
  using namespace platform;
  const test_files::ScratchFolder folder;
  const std::string config_home = folder.path().string();
  // $HOME in the file expands to the looked-up HOME, giving /home/u/Téléchargements with its
  // non-ASCII name kept.
  test_files::write_file(
      folder / "user-dirs.dirs",
      "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_MUSIC_DIR=\"/srv/music\"\n");
  const std::map<std::string, std::string> env = {{"HOME", "/home/u"},
                                                  {"XDG_CONFIG_HOME", config_home}};
  const EnvLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
  const std::string id = "app.lorivex.desktop";
  // With no variable of their own, the app folders derive from HOME: AppData lies under
  // .local/share, AppCache under .cache, and AppLog is a logs folder inside AppData.
  const std::pair<BaseDirectory, std::string> cases[] = {
      {BaseDirectory::Home, "/home/u"},
      {BaseDirectory::Config, config_home},
      {BaseDirectory::AppConfig, config_home + "/" + id},
      {BaseDirectory::AppData, "/home/u/.local/share/" + id},
      {BaseDirectory::AppCache, "/home/u/.cache/" + id},
      {BaseDirectory::AppLog, "/home/u/.local/share/" + id + "/logs"},
      {BaseDirectory::Download, "/home/u/Téléchargements"},
      {BaseDirectory::Audio, "/srv/music"},
      {BaseDirectory::Temp, "/tmp"},
  };
  for (const auto& [dir, expected] : cases)
    EXPECT_EQ(resolve_base_directory(static_cast<int>(dir), id, lookup).value(), expected);
  // Video has no entry in user-dirs.dirs and Runtime has no variable in the lookup; both must give
  // an error, as must a number outside the enum.
  EXPECT_FALSE(resolve_base_directory(static_cast<int>(BaseDirectory::Video), id, lookup).ok());
  EXPECT_FALSE(resolve_base_directory(static_cast<int>(BaseDirectory::Runtime), id, lookup).ok());
  EXPECT_FALSE(resolve_base_directory(99, id, lookup).ok());
  // The program's own folder.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  // Resource resolves to the folder holding the running executable, as read from /proc/self/exe.
  EXPECT_EQ(resolve_base_directory(static_cast<int>(BaseDirectory::Resource), id, lookup).value(),
            exe.parent_path().string());
}

TEST(BaseFolders, WithoutHomeTheUsersPasswdEntryServes) {
  using namespace platform;
  const EnvLookup none = [](const std::string&) { return std::optional<std::string>(); };
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(resolve_base_directory(static_cast<int>(BaseDirectory::Home), "id", none).value(),
            entry->pw_dir);
  EXPECT_EQ(resolve_base_directory(static_cast<int>(BaseDirectory::Cache), "id", none).value(),
            std::string(entry->pw_dir) + "/.cache");
}

}  // namespace
