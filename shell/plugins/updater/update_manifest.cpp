/*
 * Turns an endpoint's JSON body into an UpdateManifest. The version is read first, from "version"
 * or else "name", then the optional notes and the RFC 3339 pub_date. After that, a non-null
 * "platforms" map gives the per-platform form; otherwise the top-level url and signature make the
 * flat entry, so exactly one of the two is set. Each step stops at its first error.
 */
#include "shell/plugins/updater/update_manifest.hpp"

#include <string_view>

#include "shell/plugins/updater/json_errors.hpp"
#include "shell/plugins/updater/url.hpp"

namespace hostkit {
namespace {

using nlohmann::json;

// Returns a pointer into object, valid as long as object is, or null when the name is absent.
const json* field(const json& object, std::string_view name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

util::Result<std::optional<std::string>> optional_string(const json& object,
                                                         std::string_view name) {
  const json* value = field(object, name);
  // An absent field and an explicit null both read as no value.
  if (!value || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return util::make_error(invalid_type(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

util::Result<std::string> url_value(const json& value) {
  if (!value.is_string()) return util::make_error(invalid_type(value, "a string"));
  auto url = parse_url(value.get_ref<const std::string&>());
  if (!url) return std::move(url).error();
  // The URL is only validated; the text is kept as written, not in parsed form.
  return value.get<std::string>();
}

util::Result<PlatformEntry> read_platform_entry(const json& value) {
  if (!value.is_object())
    return util::make_error(invalid_type(value, "struct ReleaseManifestPlatform"));
  // Both fields are checked for presence before either is type-checked, so a missing signature is
  // reported even when the url is malformed.
  const json* url = field(value, "url");
  if (!url) return util::make_error(missing_field("url"));
  const json* signature = field(value, "signature");
  if (!signature) return util::make_error(missing_field("signature"));
  PlatformEntry entry;
  auto parsed = url_value(*url);
  if (!parsed) return std::move(parsed).error();
  entry.url = std::move(*parsed);
  if (!signature->is_string()) return util::make_error(invalid_type(*signature, "a string"));
  entry.signature = signature->get<std::string>();
  return entry;
}

util::Result<util::Semver> read_version(const json& object) {
  const json* value = field(object, "version");
  // "name" is used only when "version" is absent; with neither present, the error still names
  // `version`.
  if (!value) value = field(object, "name");
  if (!value) return util::make_error(missing_field("version"));
  if (!value->is_string()) return util::make_error(invalid_type(*value, "a string"));
  std::string_view text = value->get_ref<const std::string&>();
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return util::Semver::parse(text);
}

}  // namespace

util::Result<UpdateManifest> read_update_manifest(const json& value) {
  if (!value.is_object()) return util::make_error(invalid_type(value, "struct RemoteRelease"));
  UpdateManifest manifest;

  auto version = read_version(value);
  if (!version) return std::move(version).error();
  manifest.version = std::move(*version);

  auto notes = optional_string(value, "notes");
  if (!notes) return std::move(notes).error();
  manifest.notes = std::move(*notes);

  auto pub_date = optional_string(value, "pub_date");
  if (!pub_date) return std::move(pub_date).error();
  if (*pub_date) {
    auto parsed = parse_rfc3339(**pub_date);
    // Keeps the parser's message behind a prefix, for example "invalid value for `pub_date`: the
    // 'month' component could not be parsed".
    if (!parsed) return util::make_error("invalid value for `pub_date`: " + parsed.error_message());
    manifest.pub_date = *parsed;
  }

  if (const json* platforms = field(value, "platforms"); platforms && !platforms->is_null()) {
    if (!platforms->is_object()) return util::make_error(invalid_type(*platforms, "a map"));
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, entry_value] : platforms->items()) {
      auto entry = read_platform_entry(entry_value);
      if (!entry) return std::move(entry).error();
      entries.emplace(key, std::move(*entry));
    }
    manifest.platforms = std::move(entries);
    // With a platforms map, the top-level url and signature are not read at all.
    return manifest;
  }

  const json* url = field(value, "url");
  // Here a null url counts as unset, unlike inside a platform entry, where a null fails the string
  // type check.
  if (!url || url->is_null())
    return util::make_error("the `url` field was not set on the updater response");
  const json* signature = field(value, "signature");
  if (!signature || signature->is_null())
    return util::make_error("the `signature` field was not set on the updater response");
  PlatformEntry flat;
  auto parsed = url_value(*url);
  if (!parsed) return std::move(parsed).error();
  flat.url = std::move(*parsed);
  if (!signature->is_string()) return util::make_error(invalid_type(*signature, "a string"));
  flat.signature = signature->get<std::string>();
  manifest.flat = std::move(flat);
  return manifest;
}

util::Result<UpdateManifest> read_update_manifest(const BoundedJson& body) {
  // Depth is checked before any field is read.
  if (body.too_deep)
    return util::make_error("the update manifest nests arrays and objects more than " +
                            std::to_string(kMaxManifestDepth) + " levels deep");
  return read_update_manifest(body.value);
}

}  // namespace hostkit
