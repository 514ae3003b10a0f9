#pragma once
// Reading an icon resource of this program as RGBA pixels.

#include <optional>

#include "manifest/app_manifest.hpp"

namespace platform::win {

inline constexpr int kProgramIconResourceId = 32512;

// A system icon metric, with values below 1 replaced by 32.
int icon_size_from_metric(int metric);

// Icon resource `resource_id` of the program file at `width` x `height`
// (the system picks and scales the nearest image). Any failure: nullopt.
std::optional<manifest::Icon> load_icon_resource_rgba(int resource_id, int width, int height);

}  // namespace platform::win
