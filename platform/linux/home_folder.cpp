/*
 * The home folder comes from an absolute $HOME, else from the user's passwd entry. Each XDG base
 * folder comes from its variable when that holds an absolute path, else from a fallback under
 * home. Program folders append a checked identifier to the base folder.
 */
#include "platform/linux/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform::linux_impl {

bool usable_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

util::Result<std::filesystem::path> home_folder(const EnvLookup& env) {
  const auto home = env("HOME");
  // A relative HOME is ignored and the passwd entry is tried instead.
  if (home && (*home)[0] == '/') return std::filesystem::path(*home);
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it sets no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return util::make_error("the user's home folder could not be determined");
}

util::Result<std::filesystem::path> home_folder() { return home_folder(process_environment()); }

std::filesystem::path xdg_base_folder(const char* variable, const char* fallback,
                                      const EnvLookup& env, const std::filesystem::path& home) {
  const auto value = env(variable);
  // A relative value, for example XDG_CONFIG_HOME=conf, is ignored in favour of home/fallback.
  if (value && (*value)[0] == '/') return std::filesystem::path(*value);
  return home / fallback;
}

util::Result<std::filesystem::path> xdg_base_folder(const char* variable, const char* fallback) {
  const EnvLookup env = process_environment();
  auto home = home_folder(env);
  // The home folder is resolved first, so its failure is returned even when the variable itself
  // holds an absolute path.
  if (!home) return home.error();
  return xdg_base_folder(variable, fallback, env, *home);
}

util::Result<std::filesystem::path> program_folder(const char* variable, const char* fallback,
                                                   const std::string& identifier) {
  // Checked before any lookup: "../x", "a/b" and "." are refused here.
  if (!usable_folder_name(identifier)) {
    return util::make_error("the application identifier is not a usable folder name");
  }
  auto base = xdg_base_folder(variable, fallback);
  if (!base) return base.error();
  return *base / identifier;
}

util::Result<std::filesystem::path> cache_dir(const std::string& identifier) {
  return program_folder("XDG_CACHE_HOME", ".cache", identifier);
}

}  // namespace platform::linux_impl
