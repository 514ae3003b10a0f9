#pragma once
// The check every downloaded update passes before it is installed: the
// minisign signature under the updater public key, then the version the
// signature names in its trusted comment.

#include <cstdint>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace hostkit {

// Fails unless `trusted_comment`'s "version:" field (if any) names
// `announced_version`; without such a field fails only when
// `require_signed_version` is set.
util::Status check_signed_version(std::string_view trusted_comment,
                                  std::string_view announced_version, bool require_signed_version);

util::Status check_update_signature(std::string_view public_key_text,
                                    std::string_view signature_text, std::span<const uint8_t> data,
                                    std::string_view announced_version,
                                    bool require_signed_version);

}  // namespace hostkit
