#pragma once
// The update manifest an endpoint answers with.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/bounded_json.hpp"
#include "shell/plugins/updater/rfc3339.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"

namespace hostkit {

// Levels of arrays and objects an update manifest may nest, itself
// included; real manifests use three.
inline constexpr size_t kMaxManifestDepth = 64;

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct UpdateManifest {
  util::Semver version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // Either per-platform entries, or one flat entry serving every platform.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<PlatformEntry> flat;
};

// Field names are matched exactly and unknown fields ignored. A missing
// field reads "missing field `version`"; a flat form without its address or
// signature gives "the `url` field was not set on the updater response" (or
// the `signature` one).
util::Result<UpdateManifest> read_update_manifest(const nlohmann::json& value);

// The same for an endpoint's body parsed with kMaxManifestDepth: one nested
// deeper does not fit either.
util::Result<UpdateManifest> read_update_manifest(const BoundedJson& body);

}  // namespace hostkit
