// Where the per-user folders are, for each state of the environment.
#include "platform/folders.hpp"
#include "platform/linux/home_folder.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

// Sets or unsets variables for one scope and restores them after.
class ScopedEnv {
 public:
  void set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~ScopedEnv() {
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
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Folders, ConfigDirFollowsXdgThenHomeThenPasswd) {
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
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.set("HOME", c.home);
    auto dir = platform::config_dir("com.example.lorivex");
    ASSERT_TRUE(dir.ok()) << dir.error_message();
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(Folders, IdentifierThatIsNoSingleFolderNameIsRefused) {
  for (const char* bad : {"", ".", "..", "../evil", "a/b"}) {
    EXPECT_FALSE(platform::config_dir(bad).ok()) << bad;
  }
}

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

}  // namespace
