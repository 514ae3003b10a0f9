/*
 * Parses the configuration's version text as a semantic version and fills the other package fields
 * with fixed text; an unparsable version gives an error carrying the parser's message.
 */
#include "manifest/app_manifest.hpp"

namespace manifest {

util::Result<PackageInfo> build_package_info(const AppConfig& config) {
  auto version = util::Semver::parse(config.version);
  if (!version) return util::make_error("failed to parse version: " + version.error_message());
  PackageInfo info;
  info.name = config.productName;
  info.version = std::move(*version);
  info.authors = "Lorivex";
  info.description = "岚舟分镜 Windows 桌面客户端（Hostkit v2）";
  info.crate_name = "lorivex-desktop";
  return info;
}

}  // namespace manifest
