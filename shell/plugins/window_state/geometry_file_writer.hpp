#pragma once
// Writes the geometry file in its pretty-printed form.

#include <string>

#include "shell/plugins/window_state/window_geometry.hpp"

namespace hostkit {

// Two spaces per level, each member on its own line, keys of a record in
// their fixed order, no newline after the final brace; "{}" when empty.
std::string format_geometry_file(const GeometryCache& cache);

}  // namespace hostkit
