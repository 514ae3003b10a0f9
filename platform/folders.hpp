#pragma once
// Per-user folders, named by the application identifier.

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace platform {

// The program's per-user configuration folder: the roaming application-data
// folder (Windows) or $XDG_CONFIG_HOME, else ~/.config (Linux), joined with
// `identifier`. Not created here.
util::Result<std::filesystem::path> config_dir(const std::string& identifier);

}  // namespace platform
