#pragma once
// The running program file's path.

#include <string>

#include "util/result.hpp"

namespace platform::win {

// The program file's full path exactly as GetModuleFileNameW reports it.
util::Result<std::wstring> module_file_name();

// The path written into the registry: the reported path, without a "\\?\"
// prefix when the rest is an ordinary drive path.
util::Result<std::wstring> registry_executable_path();

}  // namespace platform::win
