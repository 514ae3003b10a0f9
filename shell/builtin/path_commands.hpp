#pragma once
// plugin:path|... on POSIX paths; the base folders come from the platform.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace hostkit {

std::string path_normalize(const std::string& path);
std::string path_join(const std::vector<std::string>& parts);
std::string path_resolve(const std::vector<std::string>& parts, const std::string& cwd);
std::string path_dirname(const std::string& path);
std::string path_basename(const std::string& path, const std::string& ext = "");
util::Result<std::string> path_extname(const std::string& path);

}  // namespace hostkit
