#include "shell/plugins/window_state/geometry_file_reader.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace window_state {
namespace {

// The ten record keys in the order of the array form (and of the writer).
constexpr std::array<std::string_view, 10> kKeys = {
    "width",  "height",    "x",       "y",         "prev_x",
    "prev_y", "maximized", "visible", "decorated", "fullscreen"};

std::optional<size_t> key_index(std::string_view key) {
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return i;
  }
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  util::Result<GeometryCache> read_file() {
    GeometryCache cache;
    skip_whitespace();
    if (!expect('{')) return failure();
    skip_whitespace();
    if (!consume('}')) {
      while (true) {
        skip_whitespace();
        std::string label;
        if (!read_string(&label)) return failure();
        skip_whitespace();
        if (!expect(':')) return failure();
        skip_whitespace();
        WindowGeometry record;
        if (!read_record(record)) return failure();
        // A label given twice: the later record wins, as in any JSON map.
        cache.insert_or_assign(std::move(label), record);
        skip_whitespace();
        if (consume(',')) continue;
        if (!expect('}')) return failure();
        break;
      }
    }
    skip_whitespace();
    if (pos_ != text_.size()) {
      fail("trailing characters");
      return failure();
    }
    return cache;
  }

 private:
  // --- lexical helpers ---

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  void skip_whitespace() {
    while (!at_end()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  bool consume(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool expect(char c) {
    if (consume(c)) return true;
    return fail(std::string("expected '") + c + "'");
  }

  bool fail(std::string what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }

  util::Error failure() const { return util::make_error("unusable geometry file: " + error_); }

  bool consume_literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool read_hex4(uint32_t& unit) {
    if (text_.size() - pos_ < 4) return fail("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int v = hex_value(text_[pos_ + i]);
      if (v < 0) return fail("bad \\u escape");
      unit = unit * 16 + static_cast<uint32_t>(v);
    }
    pos_ += 4;
    return true;
  }

  // A JSON string, decoded into `out` (or only checked when `out` is null).
  // Rejects raw control characters, bad escapes, unpaired surrogates and
  // invalid UTF-8.
  bool read_string(std::string* out) {
    if (!expect('"')) return false;
    std::string scratch;
    while (true) {
      // Plain ASCII runs are the common case: copy them in one piece.
      const size_t run_start = pos_;
      while (pos_ < text_.size()) {
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      if (out) out->append(text_.data() + run_start, pos_ - run_start);
      if (at_end()) return fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character in string");
      if (c == '\\') {
        ++pos_;
        if (!read_escape(out ? *out : scratch)) return false;
        scratch.clear();
        continue;
      }
      size_t length = 0;
      if (util::utf8_decode_one(text_, pos_, length) < 0) return fail("invalid UTF-8");
      if (out) out->append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  bool read_escape(std::string& out) {
    if (at_end()) return fail("unterminated escape");
    char e = text_[pos_++];
    switch (e) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return fail("bad escape");
    }
    uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("unpaired surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      uint32_t low = 0;
      if (!consume_literal("\\u") || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail("unpaired surrogate");
      }
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    util::utf8_append(out, static_cast<char32_t>(unit));
    return true;
  }

  // A JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  struct NumberToken {
    std::string_view text;
    bool integral = true;  // no fraction and no exponent
  };

  bool read_number(NumberToken& token) {
    size_t start = pos_;
    consume('-');
    if (consume('0')) {
      // no further digits after a leading zero
    } else if (peek() >= '1' && peek() <= '9') {
      skip_digits();
    } else {
      return fail("expected a value");
    }
    token.integral = true;
    if (consume('.')) {
      token.integral = false;
      if (!skip_digits()) return fail("bad number");
    }
    if (consume('e') || consume('E')) {
      token.integral = false;
      if (!consume('+')) consume('-');
      if (!skip_digits()) return fail("bad number");
    }
    token.text = text_.substr(start, pos_ - start);
    return true;
  }

  bool skip_digits() {
    size_t start = pos_;
    while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  // --- typed values ---

  template <class Int>
  bool read_integer(Int& out) {
    NumberToken token;
    if (peek() != '-' && (peek() < '0' || peek() > '9')) return fail("expected an integer");
    if (!read_number(token)) return false;
    if (!token.integral) return fail("expected an integer, not a fraction");
    int64_t value = 0;
    auto [end, ec] =
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (ec != std::errc() || end != token.text.data() + token.text.size()) {
      return fail("integer out of range");
    }
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
      return fail("integer out of range");
    }
    out = static_cast<Int>(value);
    return true;
  }

  bool read_bool(bool& out) {
    if (consume_literal("true")) {
      out = true;
      return true;
    }
    if (consume_literal("false")) {
      out = false;
      return true;
    }
    return fail("expected true or false");
  }

  bool read_field(size_t index, WindowGeometry& g) {
    switch (index) {
      case 0:
        return read_integer(g.width);
      case 1:
        return read_integer(g.height);
      case 2:
        return read_integer(g.x);
      case 3:
        return read_integer(g.y);
      case 4:
        return read_integer(g.prev_x);
      case 5:
        return read_integer(g.prev_y);
      case 6:
        return read_bool(g.maximized);
      case 7:
        return read_bool(g.visible);
      case 8:
        return read_bool(g.decorated);
      default:
        return read_bool(g.fullscreen);
    }
  }

  bool read_record(WindowGeometry& record) {
    if (consume('[')) return read_array_record(record);
    if (!expect('{')) return false;
    std::array<bool, kKeys.size()> seen{};
    skip_whitespace();
    if (!consume('}')) {
      while (true) {
        skip_whitespace();
        std::string key;
        if (!read_string(&key)) return false;
        skip_whitespace();
        if (!expect(':')) return false;
        skip_whitespace();
        if (auto index = key_index(key)) {
          if (seen[*index]) return fail("duplicate key \"" + key + "\"");
          seen[*index] = true;
          if (!read_field(*index, record)) return false;
        } else if (!skip_value()) {
          return false;
        }
        skip_whitespace();
        if (consume(',')) continue;
        if (!expect('}')) return false;
        break;
      }
    }
    for (size_t i = 0; i < kKeys.size(); ++i) {
      if (!seen[i]) return fail("missing key \"" + std::string(kKeys[i]) + "\"");
    }
    return true;
  }

  bool read_array_record(WindowGeometry& record) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
      skip_whitespace();
      if (i > 0 && !expect(',')) return false;
      skip_whitespace();
      if (!read_field(i, record)) return false;
    }
    skip_whitespace();
    if (peek() == ',') return fail("array record longer than ten values");
    return expect(']');
  }

  // Skips one JSON value of any kind and depth, validating its syntax. An
  // explicit stack (one bit per open container) keeps deep nesting off the
  // call stack.
  bool skip_value() {
    std::vector<bool> in_object;  // true: object, false: array
    while (true) {
      // A value is expected here.
      skip_whitespace();
      char c = peek();
      if (c == '{' || c == '[') {
        ++pos_;
        skip_whitespace();
        char close = c == '{' ? '}' : ']';
        if (consume(close)) {
          // empty container: a complete value
        } else {
          in_object.push_back(c == '{');
          if (c == '{' && !read_member_key()) return false;
          continue;
        }
      } else if (!skip_scalar()) {
        return false;
      }
      // After a complete value: close containers or move to the next element.
      while (true) {
        if (in_object.empty()) return true;
        skip_whitespace();
        if (consume(',')) {
          if (in_object.back() && !read_member_key()) return false;
          break;
        }
        if (!expect(in_object.back() ? '}' : ']')) return false;
        in_object.pop_back();
      }
    }
  }

  bool read_member_key() {
    skip_whitespace();
    if (!read_string(nullptr)) return false;
    skip_whitespace();
    return expect(':');
  }

  bool skip_scalar() {
    char c = peek();
    if (c == '"') return read_string(nullptr);
    if (consume_literal("true") || consume_literal("false") || consume_literal("null")) return true;
    NumberToken token;
    return read_number(token);
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

util::Result<GeometryCache> parse_geometry_file(std::string_view text) {
  return Reader(text).read_file();
}

}  // namespace window_state
