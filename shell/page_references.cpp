#include "shell/page_references.hpp"

#include <algorithm>
#include <optional>

namespace hostkit {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether `text` at `at` starts with `word`, ignoring ASCII case.
bool starts_with_at(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - std::min(at, text.size()) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Where `word` next starts at or after `from`, ignoring ASCII case.
size_t find_word(std::string_view text, std::string_view word, size_t from) {
  for (size_t at = from; at + word.size() <= text.size(); ++at) {
    if (starts_with_at(text, at, word)) return at;
  }
  return std::string_view::npos;
}

struct Tag {
  std::string name;                                             // lower case
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  size_t end;                                                   // just after '>'
};

// The start tag at `at` (just after its '<'), read up to its '>'.
std::optional<Tag> read_tag(std::string_view html, size_t at) {
  Tag tag;
  size_t i = at;
  while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '/')
    tag.name += lower(html[i++]);
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) return std::nullopt;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    std::string name;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' &&
           html[i] != '/')
      name += lower(html[i++]);
    std::string value;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = html.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') value += html[i++];
      }
    }
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  return std::nullopt;
}

const std::string* attribute(const Tag& tag, std::string_view name) {
  for (const auto& [key, value] : tag.attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool rel_loads_at_start(const std::string& rel) {
  size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && is_space(rel[i])) ++i;
    std::string token;
    while (i < rel.size() && !is_space(rel[i])) token += lower(rel[i++]);
    if (token == "stylesheet" || token == "modulepreload" || token == "preload") return true;
  }
  return false;
}

// `reference` as a path of the page's own origin, or nothing when it names
// another origin or scheme.
std::optional<std::string> own_origin_path(std::string_view reference, std::string_view page_path) {
  while (!reference.empty() && is_space(reference.front())) reference.remove_prefix(1);
  while (!reference.empty() && is_space(reference.back())) reference.remove_suffix(1);
  reference = reference.substr(0, reference.find_first_of("?#"));
  if (reference.empty() || reference.starts_with("//")) return std::nullopt;
  const size_t colon = reference.find(':');
  if (colon != std::string_view::npos && colon < reference.find('/')) return std::nullopt;
  std::string joined;
  if (reference.front() == '/') {
    joined = reference;
  } else {
    joined = page_path.substr(0, page_path.rfind('/') + 1);
    joined += reference;
  }
  // Dot segments resolved as an address's are; none climbs above the root.
  std::vector<std::string_view> segments;
  std::string_view rest = std::string_view(joined).substr(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string path;
  for (const auto& segment : segments) (path += '/') += segment;
  return path.empty() ? std::string("/") : path;
}

}  // namespace

std::vector<std::string> page_references(std::string_view html, std::string_view page_path) {
  std::vector<std::string> found;
  size_t i = 0;
  while (found.size() < kMostPageReferences && (i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      const size_t close = html.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    auto tag = read_tag(html, i + 1);
    if (!tag) break;
    i = tag->end;
    const std::string* reference = nullptr;
    if (tag->name == "script") {
      reference = attribute(*tag, "src");
      // A script's text is not markup.
      const size_t close = find_word(html, "</script", i);
      i = close == std::string_view::npos ? html.size() : close;
    } else if (tag->name == "link") {
      const std::string* rel = attribute(*tag, "rel");
      if (rel && rel_loads_at_start(*rel)) reference = attribute(*tag, "href");
    }
    if (!reference) continue;
    auto path = own_origin_path(*reference, page_path);
    if (path && std::find(found.begin(), found.end(), *path) == found.end())
      found.push_back(std::move(*path));
  }
  return found;
}

}  // namespace hostkit
