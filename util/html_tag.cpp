/*
 * Reads HTML start tags from raw text. The case-insensitive search helpers let callers find a word
 * whatever its ASCII case. read_html_start_tag then reads one tag from just after its '<': it
 * lowers the tag and attribute names, takes quoted or unquoted values, and records the offset just
 * past the closing '>'. HtmlStartTag::attribute does a linear search and returns the first match,
 * so a repeated attribute keeps its first value.
 */
#include "util/html_tag.hpp"

#include <algorithm>

#include "util/ascii.hpp"

namespace util {

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool starts_with_ignoring_ascii_case(std::string_view text, size_t at,
                                     std::string_view lower_word) {
  // The min clamps `at` to the text size first, so the unsigned subtraction cannot wrap. For
  // example, with a text of length 5 and at = 7, 0 bytes remain and any non-empty word fails.
  if (text.size() - std::min(at, text.size()) < lower_word.size()) return false;
  for (size_t i = 0; i < lower_word.size(); ++i) {
    if (ascii_lower(text[at + i]) != lower_word[i]) return false;
  }
  return true;
}

size_t find_ignoring_ascii_case(std::string_view text, std::string_view lower_word, size_t from) {
  // Writing the bound as at + size <= text.size() avoids subtracting from a shorter text. A `from`
  // at or past the end returns npos straight away.
  for (size_t at = from; at + lower_word.size() <= text.size(); ++at) {
    if (starts_with_ignoring_ascii_case(text, at, lower_word)) return at;
  }
  return std::string_view::npos;
}

const std::string* HtmlStartTag::attribute(std::string_view wanted) const {
  for (const auto& [key, value] : attributes) {
    if (key == wanted) return &value;
  }
  return nullptr;
}

std::optional<HtmlStartTag> read_html_start_tag(std::string_view html, size_t at) {
  const auto name_char = [](char c) { return !is_html_space(c) && c != '>' && c != '/'; };
  HtmlStartTag tag;
  size_t i = at;
  while (i < html.size() && name_char(html[i])) tag.name += ascii_lower(html[i++]);
  while (i < html.size()) {
    while (i < html.size() && (is_html_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    std::string name;
    while (i < html.size() && name_char(html[i]) && html[i] != '=') name += ascii_lower(html[i++]);
    std::string value;
    while (i < html.size() && is_html_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_html_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const size_t close = html.find(html[i], i + 1);
        // An unclosed quote runs to the end of the text, so the whole tag is rejected rather than
        // returned.
        if (close == std::string_view::npos) break;
        value = html.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < html.size() && !is_html_space(html[i]) && html[i] != '>') value += html[i++];
      }
    }
    // An attribute with no name, as in "<a =x>", is read and then dropped. Its value has still
    // been consumed, so scanning continues after it.
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  return std::nullopt;
}

}  // namespace util
