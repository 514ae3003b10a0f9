/*
 * Checks a downloaded update in two stages. check_update_signature decodes the public key and the
 * minisign signature and verifies the signature over the bytes, and only then passes the
 * signature's trusted comment to check_signed_version. That check takes a tab-separated "version:"
 * field from the comment and compares it with the version the endpoint announced. It compares by
 * semver parts when both texts parse, and by exact text otherwise.
 */
#include "shell/plugins/updater/signature_check.hpp"

#include <optional>
#include <string>

#include "shell/plugins/updater/minisign.hpp"
#include "util/semver.hpp"

namespace hostkit {
namespace {

constexpr std::string_view kVersionField = "version:";

// Scans the tab-separated fields from left to right and returns the rest of the first one that
// starts with "version:"; for "timestamp:1\tversion:1.2.0" that is "1.2.0".
std::optional<std::string_view> signed_version(std::string_view comment) {
  while (true) {
    size_t tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    // "version:" alone (8 characters) counts and names an empty version.
    if (field.size() >= kVersionField.size() && field.starts_with(kVersionField))
      return field.substr(kVersionField.size());
    if (tab == std::string_view::npos) return std::nullopt;
    comment.remove_prefix(tab + 1);
  }
}

// Removes every leading 'v', so "vv1.0" becomes "1.0".
std::string_view strip_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

bool same_version(std::string_view signed_text, std::string_view announced) {
  auto a = util::Semver::parse(strip_leading_v(signed_text));
  auto b = util::Semver::parse(strip_leading_v(announced));
  if (a && b) {
    // Equal in every part, build metadata included (ordering alone would
    // also treat them field by field, but say it outright).
    return a->major == b->major && a->minor == b->minor && a->patch == b->patch &&
           a->pre == b->pre && a->build == b->build;
  }
  // Reached when either side is not valid semver; the texts are then compared as given, with any
  // leading 'v' kept, so "v1.x" and "1.x" differ.
  return signed_text == announced;
}

}  // namespace

util::Status check_signed_version(std::string_view trusted_comment,
                                  std::string_view announced_version, bool require_signed_version) {
  auto value = signed_version(trusted_comment);
  if (!value) {
    if (require_signed_version)
      return util::make_error(
          "The update signature does not specify the version it was signed for, which "
          "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
          "`requireSignedVersion`.");
    return {};
  }
  if (!same_version(*value, announced_version))
    return util::make_error("The update was signed for version " + std::string(*value) +
                            " but the update endpoint announced version " +
                            std::string(announced_version) +
                            ". The endpoint response may have been tampered with to force "
                            "installing a different release.");
  return {};
}

util::Status check_update_signature(std::string_view public_key_text,
                                    std::string_view signature_text, std::span<const uint8_t> data,
                                    std::string_view announced_version,
                                    bool require_signed_version) {
  auto key = decode_public_key(public_key_text);
  if (!key) return std::move(key).error();
  auto signature = decode_signature(signature_text);
  if (!signature) return std::move(signature).error();
  // Any failure of the signature itself returns here, before the trusted comment is read.
  if (auto verified = verify_minisign(*key, *signature, data); !verified) return verified;
  return check_signed_version(signature->trusted_comment, announced_version,
                              require_signed_version);
}

}  // namespace hostkit
