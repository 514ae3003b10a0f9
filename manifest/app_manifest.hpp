#pragma once
// Everything the shell needs to build the application, built once at start-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/app_config.hpp"
#include "manifest/embedded_asset_table.hpp"
#include "manifest/page_command_grants.hpp"
#include "util/semver.hpp"

namespace manifest {

// RGBA pixels, rows from the top.
struct Icon {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PackageInfo {
  std::string name;
  util::Semver version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppManifest {
  AppConfig config;
  // The asset source: a copy of the table's descriptor, owned by the manifest
  // (the file data itself stays in the program's read-only data).
  std::shared_ptr<const EmbeddedAssetTable> assets;
  std::optional<Icon> default_window_icon;
  PackageInfo package_info;
  PagePermissions permissions;
};

// Name copies the product name; the version text is parsed as a semantic version.
util::Result<PackageInfo> build_package_info(const AppConfig& config);

// Builds the manifest from the compiled-in table and the program's icon (the
// caller loads it; none: windows get no default icon). Called once, on the
// manifest thread. A built-in value that does not parse or compile gives its
// error (it cannot happen with sound values); the caller stops at once.
util::Result<AppManifest> build_app_manifest(const EmbeddedAssetTable& assets,
                                             std::optional<Icon> default_window_icon);

}  // namespace manifest
