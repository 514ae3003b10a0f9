#pragma once
// The saved geometry of one window, and the cache of all of them by label.

#include <cstdint>
#include <map>
#include <string>

namespace hostkit {

struct WindowGeometry {
  uint32_t width = 0;   // inner width, physical pixels
  uint32_t height = 0;  // inner height, physical pixels
  int32_t x = 0;        // outer frame's left edge, physical screen coordinates
  int32_t y = 0;
  int32_t prev_x = 0;  // `x` before the most recent recorded move
  int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;

  // A record equal to the default in every field counts as nothing saved.
  bool is_default() const { return *this == WindowGeometry{}; }
};

using GeometryCache = std::map<std::string, WindowGeometry>;

}  // namespace hostkit
