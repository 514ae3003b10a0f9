#pragma once
// The program's own icon as RGBA pixels, for the default window icon.

#include <optional>

#include "manifest/app_manifest.hpp"

namespace platform {

// Windows: icon resource 32512 at the system's icon size. Linux: the icon
// image embedded in the executable. Any failure gives nullopt, silently.
std::optional<manifest::Icon> load_program_icon();

}  // namespace platform
