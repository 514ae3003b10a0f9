#pragma once
// Moving geometry between a record and a live window.

#include <optional>
#include <vector>

#include "shell/plugins/window_state/geometry_flags.hpp"
#include "shell/plugins/window_state/window_geometry.hpp"
#include "shell/window.hpp"
#include "util/result.hpp"

namespace hostkit {

// The index of the first monitor, in the order given, on which a corner of
// the rectangle at `top_left` with the record's size lies (monitor's full
// area; its right and bottom edges are outside it).
std::optional<size_t> first_monitor_touched(hostkit::PhysicalPosition top_left,
                                            hostkit::PhysicalSize size,
                                            const std::vector<hostkit::Monitor>& monitors);

// Applies `record` to the window for the parts in `flags`, its size cut to
// the work area of the monitor the window comes back on. The first failing
// window operation ends it with that error.
util::Status restore_geometry(hostkit::Window& window, const WindowGeometry& record,
                              GeometryFlags flags);

// Reads the window's current geometry into a default record; the first
// failing query ends it with that error.
util::Result<WindowGeometry> capture_geometry(hostkit::Window& window, GeometryFlags flags);

// Refreshes `record` from the window. A maximized, minimized or fullscreen
// window keeps the record's normal size and position; a zero inner size is ignored. The
// first failing query ends it; fields set before it keep their new values.
util::Status update_geometry_from_window(hostkit::Window& window, WindowGeometry& record,
                                         GeometryFlags flags);

}  // namespace hostkit
