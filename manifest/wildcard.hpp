#pragma once
// Wildcard patterns as used by window labels and address scopes:
//   *      any run of characters, "/" included (consecutive stars act as one)
//   ?      exactly one character
//   [...]  one character of a class: single characters and ranges "a-z";
//          "[!...]" or "[^...]" negates; a "]" right after the opening (or
//          after the negation mark) is a member; "-" first or last is literal
// Everything else matches itself, case-sensitively. A character is one
// Unicode scalar of the UTF-8 text (a stray invalid byte counts as one).

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace manifest {

class WildcardPattern {
 public:
  static util::Result<WildcardPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

  friend bool operator==(const WildcardPattern& a, const WildcardPattern& b) {
    return a.text_ == b.text_;
  }

 private:
  struct Range {
    char32_t first, last;
  };
  struct Token {
    enum class Kind { Literal, AnyChar, AnyRun, Class };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  bool token_matches(const Token& token, char32_t c) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace manifest
