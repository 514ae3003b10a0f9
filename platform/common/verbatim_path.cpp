/*
 * Decides whether a Windows verbatim path "\\?\X:\..." can drop its prefix and still name the same
 * file. strip_verbatim_prefix first checks the drive form and the length. It then walks the names
 * between backslashes and hands each to is_ordinary_name, which applies the length, UTF-16,
 * character, trailing-character and reserved-name rules. Any failed rule returns the input
 * unchanged.
 */
#include "platform/common/verbatim_path.hpp"

#include <array>

namespace platform {
namespace {

constexpr std::u16string_view kVerbatimPrefix = u"\\\\?\\";
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxName = 255;

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Subtracting 32 maps 'a'-'z' onto 'A'-'Z', which makes equals_ascii_ignoring_case fold only ASCII
// letters.
char16_t ascii_upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool equals_ascii_ignoring_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool is_forbidden_in_name(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
      return true;
    default:
      return false;
  }
}

bool is_valid_utf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A high surrogate must be followed directly by a low one, and the pair is skipped as a unit.
    // u"\xD800A" fails here, and a lone low surrogate fails in the branch below.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool is_ordinary_name(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  if (!is_valid_utf16(name)) return false;
  for (char16_t c : name) {
    if (is_forbidden_in_name(c)) return false;
  }
  if (name.back() == u' ' || name.back() == u'.') return false;
  return !is_reserved_device_name(name);
}

}  // namespace

bool is_reserved_device_name(std::u16string_view name) {
  size_t last_dot = name.rfind(u'.');
  // The stem is the part before the last dot, unless the name has no dot or starts with it. For
  // example, "con.txt" gives "con", which is reserved. "aux. .txt" gives "aux. ", trimmed to
  // "aux", which is also reserved. ".nul" keeps its dot and is not reserved.
  std::u16string_view stem =
      (last_dot == std::u16string_view::npos || last_dot == 0) ? name : name.substr(0, last_dot);
  while (!stem.empty() && (stem.back() == u' ' || stem.back() == u'.')) stem.remove_suffix(1);

  static constexpr std::array<std::u16string_view, 4> kPlain = {u"AUX", u"NUL", u"PRN", u"CON"};
  for (auto reserved : kPlain) {
    if (equals_ascii_ignoring_case(stem, reserved)) return true;
  }
  // Only digits 1-9 count, so "COM0" is not reserved, and "LPT10" fails the length of 4.
  if (stem.size() == 4 && stem[3] >= u'1' && stem[3] <= u'9') {
    auto base = stem.substr(0, 3);
    return equals_ascii_ignoring_case(base, u"COM") || equals_ascii_ignoring_case(base, u"LPT");
  }
  return false;
}

std::u16string strip_verbatim_prefix(std::u16string_view path) {
  std::u16string original(path);
  if (path.substr(0, kVerbatimPrefix.size()) != kVerbatimPrefix) return original;
  std::u16string_view rest = path.substr(kVerbatimPrefix.size());
  if (rest.size() < 3 || !is_ascii_letter(rest[0]) || rest[1] != u':' || rest[2] != u'\\') {
    return original;
  }
  // The limit counts the path after the prefix, including the "X:\" part.
  if (rest.size() > kMaxPath) return original;

  std::u16string_view names = rest.substr(3);
  while (!names.empty()) {
    size_t end = names.find(u'\\');
    std::u16string_view name = names.substr(0, end);
    if (!is_ordinary_name(name)) return original;
    if (end == std::u16string_view::npos) break;
    names.remove_prefix(end + 1);
    // "C:\a\" leaves names empty after "a\" and is refused. "C:\" alone skips the loop and comes
    // back as "C:\".
    if (names.empty()) return original;  // trailing separator: an empty last name
  }
  return std::u16string(rest);
}

}  // namespace platform
