#pragma once
// The window's background in each theme, behind the page while it loads.

#include "shell/window.hpp"

namespace host {

inline constexpr hostkit::Rgba kDarkBackground{20, 20, 20, 255};
inline constexpr hostkit::Rgba kLightBackground{246, 245, 242, 255};

}  // namespace host
