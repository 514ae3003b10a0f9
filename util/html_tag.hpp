#pragma once
// Reading HTML start tags as the browser's tokenizer does, for the few
// places that look into pages: the embedder (inline scripts) and the asset
// server (the files a page loads). Names are compared without regard to
// ASCII case; quoted values may hold anything but their quote.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace util {

bool is_html_space(char c);

// Whether `text` at `at` starts with `lower_word`, ignoring ASCII case.
bool starts_with_ignoring_ascii_case(std::string_view text, size_t at, std::string_view lower_word);

// Where `lower_word` next starts at or after `from`, ignoring ASCII case.
size_t find_ignoring_ascii_case(std::string_view text, std::string_view lower_word, size_t from);

struct HtmlStartTag {
  std::string name;                                             // lower case
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  size_t end = 0;                                               // just after its '>'

  // The first value of the attribute `name` (lower case); null when absent.
  const std::string* attribute(std::string_view name) const;
};

// The start tag whose name begins at `at` (just after its '<'), read up to
// its '>'. Nothing when the text ends first (inside a quoted value too).
std::optional<HtmlStartTag> read_html_start_tag(std::string_view html, size_t at);

}  // namespace util
