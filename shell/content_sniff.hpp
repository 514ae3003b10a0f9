#pragma once
// Recognises a file's type from its leading bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hostkit {

// The MIME type whose file signature `bytes` starts with, or nothing. Never
// answers plain text: text is told apart by extension only.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> bytes);

}  // namespace hostkit
