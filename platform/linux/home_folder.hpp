#pragma once
// The user's home folder and the XDG base folders under it.

#include <filesystem>
#include <string>

#include "platform/base_folders.hpp"
#include "util/result.hpp"

namespace platform::linux_impl {

// $HOME when absolute, else the home folder of the user's passwd entry.
util::Result<std::filesystem::path> home_folder(const EnvLookup& env);
util::Result<std::filesystem::path> home_folder();

// $<variable> when it holds an absolute path, else `home` / `fallback`
// (e.g. "XDG_CONFIG_HOME", ".config").
std::filesystem::path xdg_base_folder(const char* variable, const char* fallback,
                                      const EnvLookup& env, const std::filesystem::path& home);
// The same in the process's environment and home folder.
util::Result<std::filesystem::path> xdg_base_folder(const char* variable, const char* fallback);

// A name that stays one folder (or file) inside its parent: not empty, no
// "/" or NUL, not "." or "..".
bool usable_folder_name(const std::string& name);

// The program's own folder `identifier` in that base folder; an identifier
// that is no single folder name is refused.
util::Result<std::filesystem::path> program_folder(const char* variable, const char* fallback,
                                                   const std::string& identifier);

// The program's per-user cache folder: $XDG_CACHE_HOME, else ~/.cache, joined
// with `identifier`. Not created here.
util::Result<std::filesystem::path> cache_dir(const std::string& identifier);

}  // namespace platform::linux_impl
