#pragma once
// Which parts of a window's geometry are recorded and restored.

#include <cstdint>

namespace hostkit {

enum class GeometryFlags : uint32_t {
  None = 0,
  Size = 1,
  Position = 2,
  Maximized = 4,
  Visible = 8,
  Decorations = 16,
  Fullscreen = 32,
  All = 63,
};

constexpr GeometryFlags operator|(GeometryFlags a, GeometryFlags b) {
  return static_cast<GeometryFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

constexpr GeometryFlags operator&(GeometryFlags a, GeometryFlags b) {
  return static_cast<GeometryFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

// True when `flags` holds any bit of `part`.
constexpr bool has_any(GeometryFlags flags, GeometryFlags part) {
  return (flags & part) != GeometryFlags::None;
}

// The host's set: size, position, maximized and fullscreen (39). It never
// shows or re-decorates a window through this plugin.
inline constexpr GeometryFlags kHostGeometryFlags = GeometryFlags::Size | GeometryFlags::Position |
                                                    GeometryFlags::Maximized |
                                                    GeometryFlags::Fullscreen;
static_assert(static_cast<uint32_t>(kHostGeometryFlags) == 39);

}  // namespace hostkit
