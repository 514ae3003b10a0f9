/*
 * Implements the cursor's readers over a view of the text and a byte index into it. Each reader
 * works on the bytes at pos_ and returns false on failure; fail keeps only the first message,
 * together with the offset where it happened, so callers can chain reads and still report the
 * earliest fault. skip_value walks any nested value with its own stack of open containers, and
 * uses read_member_key and skip_scalar for the pieces.
 */
#include "shell/plugins/window_state/json_cursor.hpp"

#include <charconv>
#include <vector>

#include "util/percent_encoding.hpp"
#include "util/utf8.hpp"

namespace hostkit {
namespace {}  // namespace

void JsonCursor::skip_whitespace() {
  while (!at_end()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

bool JsonCursor::consume(char c) {
  if (at_end() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool JsonCursor::expect(char c) {
  if (consume(c)) return true;
  return fail(std::string("expected '") + c + "'");
}

bool JsonCursor::fail(const std::string& what) {
  // Later failures, such as a caller's own fail after a reader has already failed, return false
  // without overwriting the message that points at the first fault.
  if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
  return false;
}

bool JsonCursor::consume_literal(std::string_view word) {
  // substr clamps at the end of the text, so a word cut short by the end compares unequal and
  // nothing is consumed.
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool JsonCursor::read_hex4(uint32_t& unit) {
  // pos_ is just past the 'u' here, and it moves on only after all four bytes are valid hex
  // digits.
  if (text_.size() - pos_ < 4) return fail("short \\u escape");
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    int v = util::hex_digit_value(text_[pos_ + i]);
    if (v < 0) return fail("bad \\u escape");
    unit = unit * 16 + static_cast<uint32_t>(v);
  }
  pos_ += 4;
  return true;
}

bool JsonCursor::read_string(std::string* out) {
  if (!expect('"')) return false;
  std::string scratch;
  while (true) {
    // Plain ASCII runs are the common case: copy each run at once.
    const size_t run_start = pos_;
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      // The run stops at the closing quote, at a backslash, at any control byte and at any
      // non-ASCII byte, because each of those needs the handling below.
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
      // When out is null, escapes decode into scratch only so they are checked; clearing it after
      // each escape keeps it from growing.
      if (!read_escape(out ? *out : scratch)) return false;
      scratch.clear();
      continue;
    }
    size_t length = 0;
    // A negative result means the bytes at pos_ are not a valid sequence; otherwise length is its
    // byte count, and the bytes are copied unchanged.
    if (util::utf8_decode_one(text_, pos_, length) < 0) return fail("invalid UTF-8");
    if (out) out->append(text_.substr(pos_, length));
    pos_ += length;
  }
}

bool JsonCursor::read_escape(std::string& out) {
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

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonCursor::read_number(std::string_view& token, bool& integral) {
  const size_t start = pos_;
  consume('-');
  // A leading zero ends the integer part, so in "012" only "0" is taken and "12" stays unread for
  // whatever reads next.
  if (consume('0')) {
    // no further digits after a leading zero
  } else if (peek() >= '1' && peek() <= '9') {
    skip_digits();
  } else {
    return fail("expected a value");
  }
  integral = true;
  if (consume('.')) {
    integral = false;
    if (!skip_digits()) return fail("bad number");
  }
  if (consume('e') || consume('E')) {
    integral = false;
    // The exponent sign is optional; '-' is tried only when there was no '+'. For example, "1e5"
    // is a valid number but not integral.
    if (!consume('+')) consume('-');
    if (!skip_digits()) return fail("bad number");
  }
  token = text_.substr(start, pos_ - start);
  return true;
}

bool JsonCursor::skip_digits() {
  const size_t start = pos_;
  while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  return pos_ > start;
}

bool JsonCursor::read_integer(int64_t& out) {
  // This first-byte check gives an integer-specific error when, for example, true or a string
  // stands where an integer belongs.
  if (peek() != '-' && (peek() < '0' || peek() > '9')) return fail("expected an integer");
  std::string_view token;
  bool integral = false;
  if (!read_number(token, integral)) return false;
  if (!integral) return fail("expected an integer, not a fraction");
  const char* end = token.data() + token.size();
  // from_chars must use up the whole token. 9223372036854775808 is one past the int64 range, so it
  // sets an error code and fails as out of range.
  auto [parsed_end, ec] = std::from_chars(token.data(), end, out);
  if (ec != std::errc() || parsed_end != end) return fail("integer out of range");
  return true;
}

bool JsonCursor::read_bool(bool& out) {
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

// An explicit stack (one bit per open container) keeps deep nesting off the
// call stack.
bool JsonCursor::skip_value() {
  std::vector<bool> in_object;  // true: object, false: array
  while (true) {
    // A value is expected here.
    skip_whitespace();
    const char c = peek();
    if (c == '{' || c == '[') {
      ++pos_;
      skip_whitespace();
      // A closing bracket straight away means an empty container, which is a complete value.
      // Otherwise the container is pushed, and for an object its first key and colon are read
      // before the loop reads the member's value.
      if (!consume(c == '{' ? '}' : ']')) {
        in_object.push_back(c == '{');
        if (c == '{' && !read_member_key()) return false;
        continue;
      }
      // An empty container is a complete value.
    } else if (!skip_scalar()) {
      return false;
    }
    // After a complete value: close containers or move on to the next element.
    while (true) {
      // An empty stack means the outer value is complete, and any text after it is left for the
      // caller. For "[1,2]": '[' is pushed, 1 is read, ',' breaks out to read 2, then ']' pops and
      // the empty stack returns true.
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

bool JsonCursor::read_member_key() {
  skip_whitespace();
  if (!read_string(nullptr)) return false;
  skip_whitespace();
  return expect(':');
}

bool JsonCursor::skip_scalar() {
  if (peek() == '"') return read_string(nullptr);
  // Only whole words match, so "nul" fails all three and falls through to read_number, which fails
  // with "expected a value".
  if (consume_literal("true") || consume_literal("false") || consume_literal("null")) return true;
  std::string_view token;
  bool integral = false;
  return read_number(token, integral);
}

}  // namespace hostkit
