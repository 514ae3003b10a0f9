#include "manifest/app_manifest.hpp"
#include "platform/process.hpp"
#include "platform/program_icon.hpp"

namespace manifest {
namespace {

// The built-in values always parse and compile; a failure here is a broken
// build, and the process stops at once with the failed expectation.
template <class T>
T expect(util::Result<T> result) {
  if (!result) platform::fail_fast(result.error_message());
  return std::move(result).value();
}

}  // namespace

AppManifest build_app_manifest(const EmbeddedAssetTable& assets) {
  AppManifest manifest;
  manifest.config = build_app_config();
  manifest.assets = std::make_shared<const EmbeddedAssetTable>(assets);
  // Missing or unreadable icon: the window simply gets none.
  manifest.default_window_icon = platform::load_program_icon();
  manifest.package_info = expect(build_package_info(manifest.config));
  manifest.permissions = expect(build_page_permissions());
  return manifest;
}

}  // namespace manifest
