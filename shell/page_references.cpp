/*
 * Scans HTML with a light reader for the same-origin files a page loads as it starts. It skips
 * comments, reads each start tag, takes the src of a script and the href of a link whose rel loads
 * at start, and turns each into an absolute path of the page's origin with dot segments resolved.
 * Duplicates are dropped, and the scan stops at kMostPageReferences or at the first comment or tag
 * it cannot read.
 */
#include "shell/page_references.hpp"

#include <algorithm>
#include <optional>

#include "util/ascii.hpp"
#include "util/html_tag.hpp"

namespace hostkit {
namespace {

// rel is a list of tokens separated by HTML spaces and compared in lowercase, so "Preload icon"
// counts.
bool rel_loads_at_start(const std::string& rel) {
  size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && util::is_html_space(rel[i])) ++i;
    std::string token;
    while (i < rel.size() && !util::is_html_space(rel[i])) token += util::ascii_lower(rel[i++]);
    if (token == "stylesheet" || token == "modulepreload" || token == "preload") return true;
  }
  return false;
}

// `reference` as a path of the page's own origin, or nothing when it names
// another origin or scheme.
std::optional<std::string> own_origin_path(std::string_view reference, std::string_view page_path) {
  while (!reference.empty() && util::is_html_space(reference.front())) reference.remove_prefix(1);
  while (!reference.empty() && util::is_html_space(reference.back())) reference.remove_suffix(1);
  // Query and fragment are cut off: "app.js?v=2#top" becomes "app.js".
  reference = reference.substr(0, reference.find_first_of("?#"));
  // A name starting with "//" names another host.
  if (reference.empty() || reference.starts_with("//")) return std::nullopt;
  const size_t colon = reference.find(':');
  if (colon != std::string_view::npos && colon < reference.find('/')) return std::nullopt;
  std::string joined;
  if (reference.front() == '/') {
    joined = reference;
  } else {
    // The name is taken against the page's folder: at "/docs/index.html", "app.js" becomes
    // "/docs/app.js".
    joined = page_path.substr(0, page_path.rfind('/') + 1);
    joined += reference;
  }
  // Dot segments resolved as an address's are; none climbs above the root.
  std::vector<std::string_view> segments;
  // The leading slash is skipped. Example "/docs/../a/./b.js": "docs" is pushed, ".." pops it, "a"
  // is pushed, "." is skipped and "b.js" is pushed, giving "/a/b.js".
  std::string_view rest = std::string_view(joined).substr(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      // A final ".." or "." leaves an empty last segment, so "/a/b/.." gives "/a/" with its
      // trailing slash.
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
      // A comment that is never closed ends the scan.
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    auto tag = util::read_html_start_tag(html, i + 1);
    // The scan ends at the first tag it cannot read; otherwise it goes on from the tag's end.
    if (!tag) break;
    i = tag->end;
    const std::string* reference = nullptr;
    if (tag->name == "script") {
      reference = tag->attribute("src");
      // A script's text is not markup.
      const size_t close = util::find_ignoring_ascii_case(html, "</script", i);
      // The scan jumps to the closing tag, so a '<' inside inline script text is never read as a
      // tag; with no closing tag, the rest of the document is skipped.
      i = close == std::string_view::npos ? html.size() : close;
    } else if (tag->name == "link") {
      const std::string* rel = tag->attribute("rel");
      if (rel && rel_loads_at_start(*rel)) reference = tag->attribute("href");
    }
    if (!reference) continue;
    auto path = own_origin_path(*reference, page_path);
    // Only the first appearance of a path is kept, which preserves document order.
    if (path && std::find(found.begin(), found.end(), *path) == found.end())
      found.push_back(std::move(*path));
  }
  return found;
}

}  // namespace hostkit
