/*
 * Compiles a wildcard pattern into a flat list of tokens and matches text against it, both first
 * decoded to code points so that "?" and classes take one character rather than one byte. compile
 * merges runs of stars, turns classes into inclusive ranges and fails on reversed ranges and
 * unclosed classes. matches walks tokens and text together, keeping one saved star position to
 * back up to.
 */
#include "manifest/wildcard.hpp"

#include "util/utf8.hpp"

namespace manifest {
namespace {

// A stray byte that is not UTF-8 becomes a value above the Unicode range, so
// it only ever matches the same stray byte.
constexpr char32_t kStrayByteBase = 0x110000;

// length from utf8_decode_one says how many bytes to skip; an invalid byte advances by one only,
// so decoding resumes at the very next byte.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    int32_t c = util::utf8_decode_one(text, i, length);
    if (c < 0) {
      out.push_back(kStrayByteBase + static_cast<unsigned char>(text[i]));
      i += 1;
    } else {
      out.push_back(static_cast<char32_t>(c));
      i += length;
    }
  }
  return out;
}

}  // namespace

util::Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern compiled;
  compiled.text_ = std::string(pattern);
  const std::vector<char32_t> chars = decode(pattern);

  for (size_t i = 0; i < chars.size();) {
    const char32_t c = chars[i];
    if (c == U'*') {
      // Consecutive stars yield one AnyRun token: "a**b" compiles to Literal, AnyRun, Literal.
      if (compiled.tokens_.empty() || compiled.tokens_.back().kind != Token::Kind::AnyRun) {
        compiled.tokens_.push_back(Token(Token::Kind::AnyRun));
      }
      ++i;
    } else if (c == U'?') {
      compiled.tokens_.push_back(Token(Token::Kind::AnyChar));
      ++i;
    } else if (c == U'[') {
      const size_t start = i;
      Token token(Token::Kind::Class);
      ++i;
      // The negation mark counts only right after "[", so "[a!]" holds a literal "!".
      if (i < chars.size() && (chars[i] == U'!' || chars[i] == U'^')) {
        token.negated = true;
        ++i;
      }
      // first lets a "]" right after the opening or the negation mark be a member: "[]a]" holds
      // "]" and "a", while "[]" alone is unclosed.
      bool first = true;
      bool closed = false;
      while (i < chars.size()) {
        if (chars[i] == U']' && !first) {
          closed = true;
          ++i;
          break;
        }
        first = false;
        const char32_t low = chars[i];
        // A "-" forms a range only between two members; followed by "]" it is a member: "[a-]"
        // holds "a" and "-".
        if (i + 2 < chars.size() && chars[i + 1] == U'-' && chars[i + 2] != U']') {
          const char32_t high = chars[i + 2];
          // Ranges are inclusive and must not run backwards: "[z-a]" fails to compile.
          if (high < low) {
            return util::make_error("invalid range in character class at position " +
                                    std::to_string(start) + " of pattern '" + compiled.text_ + "'");
          }
          token.ranges.push_back({low, high});
          i += 3;
        } else {
          token.ranges.push_back({low, low});
          ++i;
        }
      }
      if (!closed) {
        return util::make_error("unclosed character class at position " + std::to_string(start) +
                                " of pattern '" + compiled.text_ + "'");
      }
      compiled.tokens_.push_back(std::move(token));
    } else {
      Token token(Token::Kind::Literal);
      token.literal = c;
      compiled.tokens_.push_back(std::move(token));
      ++i;
    }
  }
  return compiled;
}

// matches handles AnyRun itself and never passes it here; the AnyRun case answers false.
bool WildcardPattern::token_matches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::Literal:
      return token.literal == c;
    case Token::Kind::AnyChar:
      return true;
    case Token::Kind::Class: {
      bool member = false;
      for (const Range& range : token.ranges) {
        if (c >= range.first && c <= range.last) {
          member = true;
          break;
        }
      }
      // Comparing with negated flips the answer for a negated class without a second branch.
      return member != token.negated;
    }
    case Token::Kind::AnyRun:
      break;
  }
  return false;
}

bool WildcardPattern::matches(std::string_view text) const {
  const std::vector<char32_t> chars = decode(text);
  // Greedy matching that backtracks to the most recent star only: a star
  // never needs to give back more than what the next star could absorb, so
  // this stays linear in practice and never recurses.
  size_t t = 0, p = 0;
  // star_p is npos until a star is seen, so a mismatch before any star fails at once.
  size_t star_p = std::string::npos, star_t = 0;
  while (t < chars.size()) {
    // A star first matches nothing; star_t records where its run begins.
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
      star_p = p++;
      star_t = t;
    } else if (p < tokens_.size() && token_matches(tokens_[p], chars[t])) {
      ++p;
      ++t;
    } else if (star_p != std::string::npos) {
      p = star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
  return p == tokens_.size();
}

}  // namespace manifest
