/*
 * Moves geometry between a WindowGeometry record and a live window through the Window interface.
 * restore_geometry applies a record in a fixed order: decorations, position, size, maximize,
 * fullscreen, then show and focus. The monitor picked for the position also caps the size.
 * capture_geometry fills a fresh record, while update_geometry_from_window refreshes an existing
 * one and keeps the normal size and place of a window that is maximized, minimized or fullscreen.
 * Every function stops at the first failing window call and returns its error.
 */
#include "shell/plugins/window_state/window_geometry_ops.hpp"

#include <algorithm>
#include <cstdint>

namespace hostkit {
namespace {

using hostkit::Monitor;
using hostkit::PhysicalPosition;
using hostkit::PhysicalSize;
using hostkit::Window;

// Corners and edges in 64 bits: x + width can pass the 32-bit range.
bool corner_on_monitor(int64_t cx, int64_t cy, const Monitor& m) {
  // Widening to 64 bits lets position plus size be added without overflow. The right and bottom
  // edges are exclusive: a monitor at x 0 that is 1920 wide holds 0 to 1919.
  const int64_t mx = m.position.x, my = m.position.y;
  return mx <= cx && cx < mx + static_cast<int64_t>(m.size.width) && my <= cy &&
         cy < my + static_cast<int64_t>(m.size.height);
}

// `size` cut to the monitor's work area; a monitor without one cuts nothing.
PhysicalSize fit_work_area(PhysicalSize size, const Monitor& monitor) {
  // A zero work-area dimension leaves that dimension uncut. For example, a 2560x1440 record on a
  // 1920x1040 work area becomes 1920x1040.
  if (monitor.work_size.width > 0) size.width = std::min(size.width, monitor.work_size.width);
  if (monitor.work_size.height > 0) size.height = std::min(size.height, monitor.work_size.height);
  return size;
}

}  // namespace

std::optional<size_t> first_monitor_touched(PhysicalPosition top_left, PhysicalSize size,
                                            const std::vector<Monitor>& monitors) {
  const int64_t left = top_left.x, top = top_left.y;
  // The far corners lie one pixel past the rectangle. So a window 1920 wide at x -1920 has right =
  // 0 and counts as touching a monitor that starts at 0.
  const int64_t right = left + size.width, bottom = top + size.height;
  // The first monitor in the list that holds any corner wins, even when the rectangle touches
  // several.
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    if (corner_on_monitor(left, top, m) || corner_on_monitor(right, top, m) ||
        corner_on_monitor(left, bottom, m) || corner_on_monitor(right, bottom, m)) {
      return i;
    }
  }
  return std::nullopt;
}

util::Status restore_geometry(Window& window, const WindowGeometry& record, GeometryFlags flags) {
  if (has_any(flags, GeometryFlags::Decorations)) {
    if (auto s = window.set_decorations(record.decorated); !s) return s;
  }
  // The monitor the window comes back on: the one its saved rectangle
  // touches, else the primary one, where a new window is centred (a failed
  // query for it leaves the size as saved).
  std::optional<Monitor> target;
  if (has_any(flags, GeometryFlags::Position)) {
    // A maximized record keeps its normal place in prev_x/prev_y: x/y hold
    // where maximizing moved it.
    const PhysicalPosition candidate = record.maximized
                                           ? PhysicalPosition{record.prev_x, record.prev_y}
                                           : PhysicalPosition{record.x, record.y};
    // If the monitor list cannot be read, the restore ends here, after any decoration change. If
    // no monitor is touched, the position is not set at all.
    auto monitors = window.available_monitors();
    if (!monitors) return monitors.error();
    if (auto touched = first_monitor_touched(candidate, {record.width, record.height}, *monitors)) {
      if (auto s = window.set_outer_position(candidate); !s) return s;
      target = (*monitors)[*touched];
    }
  }
  if (has_any(flags, GeometryFlags::Size)) {
    // A size the file allows but no screen holds (32767 x 32767) would make
    // the web view allocate a surface so large that its process is killed.
    if (!target) {
      // Both the query and its optional must hold a value. A failed query or no primary monitor
      // leaves target empty, and the size is then applied uncut.
      if (auto primary = window.primary_monitor(); primary && *primary) target = **primary;
    }
    PhysicalSize size{record.width, record.height};
    if (target) size = fit_work_area(size, *target);
    if (auto s = window.set_inner_size(size); !s) return s;
  }
  // Only a true maximized flag acts here, so a false one never unmaximizes; fullscreen, below, is
  // set either way.
  if (has_any(flags, GeometryFlags::Maximized) && record.maximized) {
    if (auto s = window.maximize(); !s) return s;
  }
  if (has_any(flags, GeometryFlags::Fullscreen)) {
    if (auto s = window.set_fullscreen(record.fullscreen); !s) return s;
  }
  if (has_any(flags, GeometryFlags::Visible) && record.visible) {
    if (auto s = window.show(); !s) return s;
    if (auto s = window.set_focus(); !s) return s;
  }
  return {};
}

util::Result<WindowGeometry> capture_geometry(Window& window, GeometryFlags flags) {
  WindowGeometry record;
  // Parts missing from flags keep the record's defaults; for instance, visible and decorated stay
  // true.
  if (has_any(flags, GeometryFlags::Size)) {
    auto size = window.inner_size();
    if (!size) return size.error();
    record.width = size->width;
    record.height = size->height;
  }
  if (has_any(flags, GeometryFlags::Position)) {
    auto position = window.outer_position();
    if (!position) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  if (has_any(flags, GeometryFlags::Maximized)) {
    auto maximized = window.is_maximized();
    if (!maximized) return maximized.error();
    record.maximized = *maximized;
  }
  if (has_any(flags, GeometryFlags::Visible)) {
    auto visible = window.is_visible();
    if (!visible) return visible.error();
    record.visible = *visible;
  }
  if (has_any(flags, GeometryFlags::Decorations)) {
    auto decorated = window.is_decorated();
    if (!decorated) return decorated.error();
    record.decorated = *decorated;
  }
  if (has_any(flags, GeometryFlags::Fullscreen)) {
    auto fullscreen = window.is_fullscreen();
    if (!fullscreen) return fullscreen.error();
    record.fullscreen = *fullscreen;
  }
  return record;
}

util::Status update_geometry_from_window(Window& window, WindowGeometry& record,
                                         GeometryFlags flags) {
  // The state queries are needed whenever size or position is refreshed, even with the Maximized
  // or Fullscreen flags off, because they decide whether the window is in its normal state.
  const bool size_or_position = has_any(flags, GeometryFlags::Size | GeometryFlags::Position);
  bool maximized = false;
  if (size_or_position || has_any(flags, GeometryFlags::Maximized)) {
    auto answer = window.is_maximized();
    if (!answer) return answer.error();
    maximized = *answer;
  }
  bool minimized = false;
  if (size_or_position) {
    auto answer = window.is_minimized();
    if (!answer) return answer.error();
    minimized = *answer;
  }
  // The query may run only to test for the normal state; the record's flag is written only when
  // Maximized is in flags.
  if (has_any(flags, GeometryFlags::Maximized)) record.maximized = maximized;
  bool fullscreen = false;
  if (size_or_position || has_any(flags, GeometryFlags::Fullscreen)) {
    auto answer = window.is_fullscreen();
    if (!answer) return answer.error();
    fullscreen = *answer;
  }
  if (has_any(flags, GeometryFlags::Fullscreen)) record.fullscreen = fullscreen;
  if (has_any(flags, GeometryFlags::Decorations)) {
    auto decorated = window.is_decorated();
    if (!decorated) return decorated.error();
    record.decorated = *decorated;
  }
  if (has_any(flags, GeometryFlags::Visible)) {
    auto visible = window.is_visible();
    if (!visible) return visible.error();
    record.visible = *visible;
  }
  // Example: a maximized window with Size in flags is not normal, so width and height keep the
  // last normal size, which restore applies before maximizing.
  const bool normal = !maximized && !minimized && !fullscreen;
  if (has_any(flags, GeometryFlags::Size) && normal) {
    auto size = window.inner_size();
    if (!size) return size.error();
    // A zero size is what some platforms report for a hidden or closing window.
    if (size->width > 0 && size->height > 0) {
      record.width = size->width;
      record.height = size->height;
    }
  }
  // Unlike the size, a position of 0,0 is stored as read.
  if (has_any(flags, GeometryFlags::Position) && normal) {
    auto position = window.outer_position();
    if (!position) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  return {};
}

}  // namespace hostkit
