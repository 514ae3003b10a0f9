#pragma once
// JSON from an endpoint, read without building deeply nested values: the
// parser itself keeps no recursion, but copying, writing and destroying a
// value recurse once per level, so a hostile answer nested 100,000 levels
// deep would exhaust a worker's stack long after it was read.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace hostkit {

struct BoundedJson {
  // Everything nested at most `max_depth` levels; deeper arrays and objects
  // are left out while parsing.
  nlohmann::json value;
  bool too_deep = false;  // something was left out
};

// A text that is not JSON gives the parser's error text.
util::Result<BoundedJson> parse_bounded_json(std::string_view text, size_t max_depth);

}  // namespace hostkit
