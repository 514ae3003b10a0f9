/*
 * Matches glob-style patterns against whole texts. wildcard_match walks pattern and text together
 * and remembers the last '*'. When a step fails, it backtracks by letting that star take one more
 * character. class_match reads one bracket class.
 */
#include "shell/plugins/opener/wildcard.hpp"

namespace hostkit::opener {

namespace {

// Matches one class at pattern[p] ('[' ... ']') against c; sets `end` past it.
// A class without its closing ']' is taken as a literal '['.
bool class_match(std::string_view pattern, size_t p, char c, size_t& end, bool& valid) {
  size_t i = p + 1;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negate = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  // The first character after '[' or after the negation mark joins the class even if it is ']', so
  // "[]a]" holds ']' and 'a'.
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    char high = low;
    // A '-' just before the closing ']' is a literal, so "[a-]" holds 'a' and '-'.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 2;
    }
    if (c >= low && c <= high) matched = true;
    ++i;
  }
  // valid is false when the pattern ran out before a closing ']'.
  valid = i < pattern.size();
  end = i + 1;
  return matched != negate;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0;
  size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        star_p = p++;
        star_t = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        size_t end = 0;
        bool valid = false;
        // An unclosed class is matched as a literal '['; a closed class that fails falls through
        // to the backtrack.
        const bool matched = class_match(pattern, p, text[t], end, valid);
        if (valid) {
          if (matched) {
            p = end;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        char literal = c;
        size_t step = 1;
        // A lone '\' at the end of the pattern matches a literal backslash.
        if (c == '\\' && p + 1 < pattern.size()) {
          literal = pattern[p + 1];
          step = 2;
        }
        if (literal == text[t]) {
          p += step;
          ++t;
          continue;
        }
      }
    }
    // Backtrack: restart after the last star, with the star swallowing one more text character.
    // For example, "a*c" on "abbc" retries past each b until c matches.
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace hostkit::opener
