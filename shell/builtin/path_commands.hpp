#pragma once
// plugin:path|... on POSIX paths, and the base folders the page can name.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace hostkit::builtin {

// The page names base folders by number.
enum class BaseDirectory {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup process_environment();

// The folder for `directory` by the XDG rules (user folders from
// user-dirs.dirs), the application folders named by `identifier`.
util::Result<std::string> resolve_base_directory(int directory, const std::string& identifier,
                                                 const EnvLookup& env);

std::string path_normalize(const std::string& path);
std::string path_join(const std::vector<std::string>& parts);
std::string path_resolve(const std::vector<std::string>& parts, const std::string& cwd);
std::string path_dirname(const std::string& path);
std::string path_basename(const std::string& path, const std::string& ext = "");
util::Result<std::string> path_extname(const std::string& path);

}  // namespace hostkit::builtin
