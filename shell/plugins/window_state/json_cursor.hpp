#pragma once
// A strict JSON reader that walks a text one token at a time, for readers
// that know the shape they expect. Every read reports failure as false and
// keeps the first error's text; nothing recurses, so any nesting depth or
// size is safe.

#include <cstdint>
#include <string>
#include <string_view>

namespace hostkit {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // Skips JSON whitespace (space, tab, line feed, carriage return).
  void skip_whitespace();
  // Takes `c` if it is next; no whitespace is skipped.
  bool consume(char c);
  // As consume, but records an error when `c` is not next.
  bool expect(char c);

  // A string, decoded into `out`, or only checked when `out` is null.
  // Rejects raw control characters, bad escapes, unpaired surrogates and
  // invalid UTF-8.
  bool read_string(std::string* out);
  // An integer literal: no fraction, no exponent, within 64 bits.
  bool read_integer(int64_t& out);
  // Exactly `true` or `false`.
  bool read_bool(bool& out);
  // One value of any kind and depth, checked and dropped.
  bool skip_value();

  // Records `what` (if no error is recorded yet) and returns false.
  bool fail(const std::string& what);
  const std::string& error() const { return error_; }

 private:
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  bool consume_literal(std::string_view word);
  bool read_hex4(uint32_t& unit);
  bool read_escape(std::string& out);
  // Checks a number token; `integral` is false when it has a fraction or
  // an exponent.
  bool read_number(std::string_view& token, bool& integral);
  bool skip_digits();
  bool read_member_key();
  bool skip_scalar();

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace hostkit
