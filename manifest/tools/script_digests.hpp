#pragma once
// The content-security-policy digests of scripts: 'sha256-<base64>'.

#include <string>
#include <string_view>
#include <vector>

namespace manifest {

// "'sha256-" + Base64(SHA-256(bytes)) + "'": 53 characters.
std::string csp_sha256(std::string_view bytes);

// The text of every inline script of an HTML page (script elements without
// a src attribute), in document order, as the file holds it.
std::vector<std::string_view> inline_scripts(std::string_view html);

// A script's text as the web view's HTML parser hands it on, and hashes it
// for the policy: CRLF and lone CR become LF, NUL becomes U+FFFD.
std::string parsed_script_text(std::string_view raw);

}  // namespace manifest
