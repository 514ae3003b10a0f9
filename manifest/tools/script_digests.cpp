#include "manifest/tools/script_digests.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>

namespace manifest {

std::string csp_sha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'";
}

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool starts_with_nocase(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lower(s[at + i]) != word[i]) return false;
  }
  return true;
}

size_t find_nocase(std::string_view s, size_t from, std::string_view word) {
  for (size_t i = from; i + word.size() <= s.size(); ++i) {
    if (starts_with_nocase(s, i, word)) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Scans the attributes of a start tag from `i` (just after the tag name) to
// its closing ">", honouring quoted values. Returns the index after ">" and
// tells whether a src attribute was seen.
size_t scan_start_tag(std::string_view s, size_t i, bool& has_src) {
  has_src = false;
  while (i < s.size()) {
    char c = s[i];
    if (c == '>') return i + 1;
    if (is_space(c) || c == '/') {
      ++i;
      continue;
    }
    size_t name_start = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
    std::string name;
    for (size_t k = name_start; k < i; ++k) name += lower(s[k]);
    if (name == "src") has_src = true;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && is_space(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        char q = s[i];
        size_t close = s.find(q, i + 1);
        i = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        while (i < s.size() && !is_space(s[i]) && s[i] != '>') ++i;
      }
    }
  }
  return s.size();
}

}  // namespace

std::string parsed_script_text(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      text += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '\0') {
      text += "\xEF\xBF\xBD";
    } else {
      text += c;
    }
  }
  return text;
}

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) break;
    if (html.compare(lt, 4, "<!--") == 0) {
      size_t end = html.find("-->", lt + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    bool is_script = starts_with_nocase(html, lt + 1, "script") &&
                     (lt + 7 >= html.size() || is_space(html[lt + 7]) || html[lt + 7] == '>' ||
                      html[lt + 7] == '/');
    if (!is_script) {
      i = lt + 1;
      continue;
    }
    bool has_src = false;
    size_t body = scan_start_tag(html, lt + 7, has_src);
    size_t close = find_nocase(html, body, "</script");
    if (close == std::string_view::npos) break;
    if (!has_src) out.push_back(html.substr(body, close - body));
    size_t gt = html.find('>', close);
    i = gt == std::string_view::npos ? html.size() : gt + 1;
  }
  return out;
}

}  // namespace manifest
