/*
 * Turns the page's header into a name the save dialog can suggest. The header is accepted only as
 * printable ASCII, then percent-decoded and repaired as UTF-8. The name is split into code points,
 * its reserved characters are replaced, it is trimmed of white space and trailing dots, and it is
 * re-encoded. The extension's upper-case form labels the dialog's filter.
 */
#include "host/src/file_name.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "util/percent_encoding.hpp"
#include "util/utf8.hpp"

namespace host {
namespace {

// True only for TAB and 0x20-0x7E, so DEL and every byte above 0x7E fail.
bool is_visible_ascii_or_tab(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }

bool is_replaced(char32_t c) {
  // C0 controls, DEL and C1 controls are all replaced.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t length = 0;
    const int32_t cp = util::utf8_decode_one(utf8, i, length);
    // A negative result marks an invalid sequence and becomes U+FFFD. The index then advances by
    // the length the decoder reports.
    out += cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp);
    i += length;
  }
  return out;
}

void trim_white_space(std::u32string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && u_isUWhiteSpace(static_cast<UChar32>(s[begin]))) ++begin;
  while (end > begin && u_isUWhiteSpace(static_cast<UChar32>(s[end - 1]))) --end;
  s = s.substr(begin, end - begin);
}

}  // namespace

std::optional<std::string> decode_file_name_header(std::string_view value) {
  for (unsigned char c : value)
    if (!is_visible_ascii_or_tab(c)) return std::nullopt;
  // Non-ASCII bytes were rejected above, so percent escapes are the only way to carry UTF-8:
  // "%C3%A9" decodes to "é".
  return util::utf8_repair(util::percent_decode(value));
}

std::string sanitize_file_name(std::string_view name) {
  std::u32string text = to_code_points(name);
  for (char32_t& c : text)
    if (is_replaced(c)) c = U'_';
  // Trimming before the dot loop lets "x. " lose its dot and end as "x".
  trim_white_space(text);
  while (!text.empty() && text.back() == U'.') text.pop_back();
  // The second trim is needed because "a ." loses its dot and leaves "a ", which is trimmed to
  // "a".
  trim_white_space(text);
  // A name of only dots, white space or nothing ends here. Replaced characters count as "_", so
  // "?" gives "_".
  if (text.empty()) return std::string(kDefaultFileName);
  std::string out;
  for (char32_t c : text) util::utf8_append(out, c);
  return out;
}

std::optional<std::string> file_name_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // dot == 0 is a leading-dot name such as ".env". "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string file_filter_label(std::string_view extension) {
  const std::u16string source = util::utf8_to_utf16(extension);
  // Full case mapping can grow the text ("ß" -> "SS"); one retry with the
  // size ICU reports is enough.
  std::u16string upper(source.size() * 3 + 1, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                     reinterpret_cast<const UChar*>(source.data()),
                     static_cast<int32_t>(source.size()), "", &status);
    // On overflow, length is the size ICU needs, so the buffer is regrown to that plus one and the
    // call is repeated.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      upper.assign(static_cast<size_t>(length) + 1, u'\0');
      continue;
    }
    // Any other failure falls back to the extension unchanged.
    if (U_FAILURE(status)) return std::string(extension);
    upper.resize(static_cast<size_t>(length));
    return util::utf16_to_utf8(upper);
  }
  // Reached only when the second attempt overflows as well.
  return std::string(extension);
}

}  // namespace host
