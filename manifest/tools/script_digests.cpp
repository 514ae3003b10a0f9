/*
 * Builds the Content-Security-Policy hash sources for inline scripts: inline_scripts finds the raw
 * text of each script element without src, parsed_script_text normalises it as the parser would,
 * and csp_sha256 hashes the result. The finder is a light scanner, not a full parser: it skips
 * comments, recognises script start tags in any case and stops at the first start tag or element
 * it cannot close.
 */
#include "manifest/tools/script_digests.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "util/html_tag.hpp"

namespace manifest {

std::string csp_sha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // The 32 digest bytes become 4 * 11 = 44 Base64 characters; EVP_EncodeBlock also writes a
  // terminating NUL, hence the +1, which n does not count.
  unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'";
}

std::string parsed_script_text(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      text += '\n';
      // A CR followed by LF is consumed as one newline, so "a\r\nb" and "a\rb" both give "a\nb".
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
    // The character after "<script" must end the tag name, so "<scripts>" is not a script tag; the
    // end of input also counts.
    bool is_script = util::starts_with_ignoring_ascii_case(html, lt + 1, "script") &&
                     (lt + 7 >= html.size() || util::is_html_space(html[lt + 7]) ||
                      html[lt + 7] == '>' || html[lt + 7] == '/');
    if (!is_script) {
      i = lt + 1;
      continue;
    }
    const auto tag = util::read_html_start_tag(html, lt + 1);
    if (!tag) break;
    // The script text runs from the end of the start tag to the first "</script" in any case; a
    // script with src is still consumed up to its close.
    size_t close = util::find_ignoring_ascii_case(html, "</script", tag->end);
    if (close == std::string_view::npos) break;
    if (!tag->attribute("src")) out.push_back(html.substr(tag->end, close - tag->end));
    size_t gt = html.find('>', close);
    i = gt == std::string_view::npos ? html.size() : gt + 1;
  }
  return out;
}

}  // namespace manifest
