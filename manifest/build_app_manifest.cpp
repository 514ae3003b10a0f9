/*
 * Builds the manifest in this order: configuration, a shared copy of the asset table descriptor,
 * the icon, package info from the configuration, then page permissions. The first failing step
 * returns its error, so no partly built manifest escapes.
 */
#include "manifest/app_manifest.hpp"

namespace manifest {

util::Result<AppManifest> build_app_manifest(const EmbeddedAssetTable& assets,
                                             std::optional<Icon> default_window_icon) {
  AppManifest manifest;
  manifest.config = build_app_config();
  manifest.assets = std::make_shared<const EmbeddedAssetTable>(assets);
  manifest.default_window_icon = std::move(default_window_icon);
  auto package_info = build_package_info(manifest.config);
  if (!package_info) return std::move(package_info).error();
  manifest.package_info = std::move(*package_info);
  auto permissions = build_page_permissions();
  if (!permissions) return std::move(permissions).error();
  manifest.permissions = std::move(*permissions);
  return manifest;
}

}  // namespace manifest
