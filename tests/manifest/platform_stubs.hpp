#pragma once
// Stand-ins for the platform services the manifest library calls, so its
// tests run without a platform back end.

#include <optional>

#include "manifest/app_manifest.hpp"

namespace stub {

// What the stubbed program-icon loader hands back (nullopt: no icon).
extern std::optional<manifest::Icon> program_icon;

}  // namespace stub
