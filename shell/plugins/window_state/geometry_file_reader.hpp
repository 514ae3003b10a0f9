#pragma once
// Reads the geometry file: a JSON object from window label to record.

#include <string_view>

#include "shell/plugins/window_state/window_geometry.hpp"
#include "util/result.hpp"

namespace hostkit {

// Strict: the file is unusable as a whole (an error) when the top level is
// not an object, anything but whitespace follows it, a record lacks one of
// the ten keys or has one twice, an array record has other than ten values,
// or a value has the wrong type or range. Keys other than the ten are
// skipped. Never recurses, so any nesting depth or size is safe.
util::Result<GeometryCache> parse_geometry_file(std::string_view text);

}  // namespace hostkit
