// The page's base folders after the XDG rules.
#include "platform/base_folders.hpp"

#include <cstdlib>
#include <fstream>

#include "platform/linux/home_folder.hpp"
#include "platform/process.hpp"

namespace platform {

// An empty variable counts as unset, so callers fall back exactly as they would with no value.
EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
  };
}

namespace {

// "$HOME/Downloads" style values of user-dirs.dirs.
std::optional<std::string> user_dir(const std::string& key, const std::string& home,
                                    const std::string& config_home) {
  // A missing or unreadable file makes getline fail at once, giving nullopt.
  std::ifstream file(config_home + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=";
  while (std::getline(file, line)) {
    // The first line with the exact "KEY=" prefix decides. Lines with leading spaces do not match.
    if (!line.starts_with(prefix)) continue;
    std::string value = line.substr(prefix.size());
    // For example, XDG_DOWNLOAD_DIR="$HOME/Downloads" with home /home/u loses its quotes, then
    // becomes "/home/u/Downloads".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    // Anything that is not absolute after the substitution is treated as not configured.
    if (value.empty() || value[0] != '/') return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

util::Result<std::string> resolve_base_directory(int directory, const std::string& identifier,
                                                 const EnvLookup& env) {
  // Without a home folder every kind fails, even those such as Temp or Runtime that do not use it.
  const auto home_path = linux_impl::home_folder(env);
  if (!home_path) return util::make_error("unknown path: " + home_path.error_message());
  const std::string home = home_path->string();
  auto xdg = [&](const char* name, const char* fallback) {
    return linux_impl::xdg_base_folder(name, fallback, env, *home_path).string();
  };
  // These three are resolved up front because several cases below build on them.
  const std::string config = xdg("XDG_CONFIG_HOME", ".config");
  const std::string data = xdg("XDG_DATA_HOME", ".local/share");
  const std::string cache = xdg("XDG_CACHE_HOME", ".cache");
  // user-dirs.dirs is looked up in the resolved config folder, so XDG_CONFIG_HOME also moves it.
  auto from_user_dirs = [&](const char* key) -> util::Result<std::string> {
    if (auto dir = user_dir(key, home, config)) return *dir;
    return util::make_error(std::string("unknown path: ") + key + " is not configured");
  };

  // directory arrives as a plain int. A value matching no case leaves the switch and reaches the
  // error at the end.
  switch (static_cast<BaseDirectory>(directory)) {
    case BaseDirectory::Audio:
      return from_user_dirs("XDG_MUSIC_DIR");
    case BaseDirectory::Cache:
      return cache;
    case BaseDirectory::Config:
      return config;
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
      return data;
    case BaseDirectory::Document:
      return from_user_dirs("XDG_DOCUMENTS_DIR");
    case BaseDirectory::Download:
      return from_user_dirs("XDG_DOWNLOAD_DIR");
    case BaseDirectory::Picture:
      return from_user_dirs("XDG_PICTURES_DIR");
    case BaseDirectory::Public:
      return from_user_dirs("XDG_PUBLICSHARE_DIR");
    case BaseDirectory::Video:
      return from_user_dirs("XDG_VIDEOS_DIR");
    case BaseDirectory::Template:
      return from_user_dirs("XDG_TEMPLATES_DIR");
    case BaseDirectory::Desktop:
      return from_user_dirs("XDG_DESKTOP_DIR");
    case BaseDirectory::Resource: {
      const auto exe = current_exe();
      if (!exe) return util::make_error("unknown path: the program's folder");
      return exe->parent_path().string();
    }
    case BaseDirectory::Temp:
      // An unset or empty TMPDIR gives "/tmp".
      return env("TMPDIR").value_or("/tmp");
    case BaseDirectory::AppConfig:
      return config + "/" + identifier;
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
      return data + "/" + identifier;
    case BaseDirectory::AppCache:
      return cache + "/" + identifier;
    case BaseDirectory::AppLog:
      // Logs live in a subfolder of the application's data folder, not in the cache or config
      // folder.
      return data + "/" + identifier + "/logs";
    case BaseDirectory::Executable:
      return xdg("XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::Font:
      return data + "/fonts";
    case BaseDirectory::Home:
      return home;
    case BaseDirectory::Runtime: {
      // The runtime folder has no fallback, unlike the other XDG folders.
      if (auto runtime = env("XDG_RUNTIME_DIR")) return *runtime;
      return util::make_error("unknown path: XDG_RUNTIME_DIR is not set");
    }
  }
  return util::make_error("unknown base directory " + std::to_string(directory));
}

}  // namespace platform
