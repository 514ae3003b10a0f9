/*
 * Parses the window geometry file into a GeometryCache with a hand-written reader over JsonCursor.
 * The top level must be an object mapping labels to records. A record is either an object holding
 * all ten keys in any order, with unknown keys skipped, or an array of exactly ten values in kKeys
 * order. Numbers are range-checked against each field's type. The first problem stops reading, and
 * read() wraps the cursor's message in its error.
 */
#include "shell/plugins/window_state/geometry_file_reader.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "shell/plugins/window_state/json_cursor.hpp"

namespace hostkit {
namespace {

// The ten record keys in the order of the array form (and of the writer).
constexpr std::array<std::string_view, 10> kKeys = {
    "width",  "height",    "x",       "y",         "prev_x",
    "prev_y", "maximized", "visible", "decorated", "fullscreen"};

// A linear search is enough for ten keys; any other key gives nothing and is skipped by the
// caller.
std::optional<size_t> key_index(std::string_view key) {
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return i;
  }
  return std::nullopt;
}

class GeometryFileReader {
 public:
  explicit GeometryFileReader(std::string_view text) : in_(text) {}

  util::Result<GeometryCache> read() {
    GeometryCache cache;
    if (!read_records(cache)) {
      return util::make_error("unusable geometry file: " + in_.error());
    }
    return cache;
  }

 private:
  bool read_records(GeometryCache& cache) {
    in_.skip_whitespace();
    if (!in_.expect('{')) return false;
    in_.skip_whitespace();
    // An empty object "{}" is valid and gives an empty cache.
    if (!in_.consume('}')) {
      while (true) {
        in_.skip_whitespace();
        std::string label;
        WindowGeometry record;
        if (!in_.read_string(&label)) return false;
        in_.skip_whitespace();
        if (!in_.expect(':')) return false;
        in_.skip_whitespace();
        if (!read_record(record)) return false;
        // A label given twice: the later record wins, as in any JSON map.
        cache.insert_or_assign(std::move(label), record);
        in_.skip_whitespace();
        if (in_.consume(',')) continue;
        if (!in_.expect('}')) return false;
        break;
      }
    }
    in_.skip_whitespace();
    // Anything after the closing brace other than whitespace fails the whole file, so no partial
    // cache is ever returned.
    return in_.at_end() || in_.fail("trailing characters");
  }

  bool read_record(WindowGeometry& record) {
    if (in_.consume('[')) return read_array_record(record);
    if (!in_.expect('{')) return false;
    // Tracks the known keys by index, so a repeat is refused and a missing one is reported by
    // name.
    std::array<bool, kKeys.size()> seen{};
    in_.skip_whitespace();
    if (!in_.consume('}')) {
      while (true) {
        in_.skip_whitespace();
        std::string key;
        if (!in_.read_string(&key)) return false;
        in_.skip_whitespace();
        if (!in_.expect(':')) return false;
        in_.skip_whitespace();
        if (auto index = key_index(key)) {
          if (seen[*index]) return in_.fail("duplicate key \"" + key + "\"");
          seen[*index] = true;
          if (!read_field(*index, record)) return false;
        } else if (!in_.skip_value()) {
          return false;
        }
        in_.skip_whitespace();
        if (in_.consume(',')) continue;
        if (!in_.expect('}')) return false;
        break;
      }
    }
    // An object record with a key left out fails; for example, "{}" as a record reports the
    // missing "width".
    for (size_t i = 0; i < kKeys.size(); ++i) {
      if (!seen[i]) return in_.fail("missing key \"" + std::string(kKeys[i]) + "\"");
    }
    return true;
  }

  bool read_array_record(WindowGeometry& record) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
      in_.skip_whitespace();
      // A short array fails here: with nine values, the expected comma before the tenth meets ']'.
      if (i > 0 && !in_.expect(',')) return false;
      in_.skip_whitespace();
      if (!read_field(i, record)) return false;
    }
    in_.skip_whitespace();
    // An eleventh value gets its own error message rather than a bare missing ']'.
    if (in_.consume(',')) return in_.fail("array record longer than ten values");
    return in_.expect(']');
  }

  bool read_field(size_t index, WindowGeometry& g) {
    switch (index) {
      case 0:
        return read_number(g.width);
      case 1:
        return read_number(g.height);
      case 2:
        return read_number(g.x);
      case 3:
        return read_number(g.y);
      case 4:
        return read_number(g.prev_x);
      case 5:
        return read_number(g.prev_y);
      case 6:
        return in_.read_bool(g.maximized);
      case 7:
        return in_.read_bool(g.visible);
      case 8:
        return in_.read_bool(g.decorated);
      // Index 9 lands here; callers pass only indices 0 to 9.
      default:
        return in_.read_bool(g.fullscreen);
    }
  }

  template <class Int>
  bool read_number(Int& out) {
    int64_t value = 0;
    if (!in_.read_integer(value)) return false;
    // Values are read as int64_t and then checked against the field's own type, so an int32_t
    // field refuses 3000000000 instead of wrapping.
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
      return in_.fail("integer out of range");
    }
    out = static_cast<Int>(value);
    return true;
  }

  JsonCursor in_;
};

}  // namespace

util::Result<GeometryCache> parse_geometry_file(std::string_view text) {
  return GeometryFileReader(text).read();
}

}  // namespace hostkit
