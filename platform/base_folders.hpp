#pragma once
// The user's base folders as the page's path commands name them (Linux: the
// XDG base folders and the user folders of user-dirs.dirs).

#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace platform {

// Numbered as the page names them.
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

// A variable of the environment; nullopt when unset or empty.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup process_environment();

// The folder for `directory` (a BaseDirectory number), the application
// folders named by `identifier`.
util::Result<std::string> resolve_base_directory(int directory, const std::string& identifier,
                                                 const EnvLookup& env);

}  // namespace platform
