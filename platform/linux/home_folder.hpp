#pragma once
// The user's home folder and the XDG base folders under it.

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace platform::linux_impl {

// $HOME when absolute, else the home folder of the user's passwd entry.
util::Result<std::filesystem::path> home_folder();

// $<variable> when it holds an absolute path, else home + `fallback`
// (e.g. "XDG_CONFIG_HOME", ".config").
util::Result<std::filesystem::path> xdg_base_folder(const char* variable, const char* fallback);

}  // namespace platform::linux_impl
