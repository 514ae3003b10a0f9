/*
 * Turns the geometry cache into the file's pretty-printed JSON text. Records come out in the map's
 * sorted label order, and each record's ten keys come out in a fixed order. append_member writes
 * one indented "key": value line and adds the comma unless it is told the member is the last one.
 */
#include "shell/plugins/window_state/geometry_file_writer.hpp"

#include <cstdio>
#include <string>
#include <type_traits>

#include "util/json_string.hpp"

namespace hostkit {
namespace {

using util::append_json_string;

// The last member of an object has no comma after it.
enum class Member { kMore, kLast };

template <class Value>
void append_member(std::string& out, const char* key, Value value, Member member = Member::kMore) {
  out += "    \"";
  out += key;
  out += "\": ";
  // Booleans are written as JSON words, because std::to_string would turn them into 1 or 0.
  if constexpr (std::is_same_v<Value, bool>) {
    out += value ? "true" : "false";
  } else {
    out += std::to_string(value);
  }
  out += member == Member::kLast ? "\n" : ",\n";
}

}  // namespace

std::string format_geometry_file(const GeometryCache& cache) {
  if (cache.empty()) return "{}";
  std::string out = "{\n";
  size_t remaining = cache.size();
  for (const auto& [label, g] : cache) {
    out += "  ";
    append_json_string(out, label);
    out += ": {\n";
    append_member(out, "width", g.width);
    append_member(out, "height", g.height);
    append_member(out, "x", g.x);
    append_member(out, "y", g.y);
    append_member(out, "prev_x", g.prev_x);
    append_member(out, "prev_y", g.prev_y);
    append_member(out, "maximized", g.maximized);
    append_member(out, "visible", g.visible);
    append_member(out, "decorated", g.decorated);
    append_member(out, "fullscreen", g.fullscreen, Member::kLast);
    // remaining reaches zero on the last record, so with two labels the first closes with "  },\n"
    // and the second with "  }\n".
    out += --remaining > 0 ? "  },\n" : "  }\n";
  }
  out += "}";
  return out;
}

}  // namespace hostkit
