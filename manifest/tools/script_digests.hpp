#pragma once
// The content-security-policy digests of scripts: 'sha256-<base64>'.

#include <string>
#include <string_view>
#include <vector>

namespace embed {

// "'sha256-" + Base64(SHA-256(bytes)) + "'": 53 characters.
std::string csp_sha256(std::string_view bytes);

// The text of every inline script of an HTML page (script elements without
// a src attribute), in document order.
std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace embed
