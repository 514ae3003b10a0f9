/*
 * Checks build_app_manifest, which gathers the program config, a copy of the asset table, an
 * optional window icon, the package info and the permissions into one manifest. It also checks
 * that build_package_info refuses a version it cannot parse. Results are status-or-value wrappers,
 * and ok() is checked before each is used.
 */
#include "manifest/app_manifest.hpp"

#include <gtest/gtest.h>

namespace manifest {
namespace {

const char* const kProductName = "\xE5\xB2\x9A\xE8\x88\x9F\xE5\x88\x86\xE9\x95\x9C";

TEST(BuildAppManifest, AssemblesEveryPart) {
  // Static, so the entry pointer copied into the manifest stays valid after this line's scope.
  static const AssetEntry entry{"/index.html", nullptr, 0};
  EmbeddedAssetTable table{};
  // One entry and key 42: enough to tell the manifest's copy apart from an empty table.
  table.files = PerfectHashMap<AssetEntry>{42, nullptr, 0, &entry, 1};

  // A 2×3 icon at 4 bytes per pixel takes 24 bytes.
  auto built = build_app_manifest(table, Icon{std::vector<uint8_t>(2 * 3 * 4, 0x7F), 2, 3});
  ASSERT_TRUE(built.ok()) << built.error_message();
  const AppManifest& manifest = *built;

  EXPECT_EQ(manifest.config.productName, kProductName);
  ASSERT_EQ(manifest.config.windowConfigs.size(), 1u);
  // The asset source is the manifest's own copy of the descriptor.
  ASSERT_TRUE(manifest.assets);
  // A different address shows a copy, while the same entries pointer shows that the entry array
  // itself is shared, not duplicated.
  EXPECT_NE(manifest.assets.get(), &table);
  EXPECT_EQ(manifest.assets->files.key, 42u);
  EXPECT_EQ(manifest.assets->files.entries, &entry);

  ASSERT_TRUE(manifest.default_window_icon.has_value());
  EXPECT_EQ(manifest.default_window_icon->width, 2u);
  EXPECT_EQ(manifest.default_window_icon->height, 3u);
  EXPECT_EQ(manifest.default_window_icon->rgba.size(), 24u);

  const PackageInfo& package = manifest.package_info;
  EXPECT_EQ(package.name, kProductName);
  EXPECT_EQ(package.version.major, 0u);
  EXPECT_EQ(package.version.minor, 3u);
  EXPECT_EQ(package.version.patch, 1u);
  // "0.3.1-beta" splits into 0, 3 and 1 with the pre-release list {"beta"} and no build part, and
  // to_string gives back the same text.
  EXPECT_EQ(package.version.pre, std::vector<std::string>{"beta"});
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.version.to_string(), "0.3.1-beta");
  EXPECT_EQ(package.authors, "Lorivex");
  EXPECT_EQ(package.description,
            "\xE5\xB2\x9A\xE8\x88\x9F\xE5\x88\x86\xE9\x95\x9C Windows "
            "\xE6\xA1\x8C\xE9\x9D\xA2\xE5\xAE\xA2\xE6\x88\xB7\xE7\xAB\xAF"
            "\xEF\xBC\x88Hostkit v2\xEF\xBC\x89");
  EXPECT_EQ(package.crate_name, "lorivex-desktop");

  // These counts pin the size of the permission grants and of the catalogue.
  EXPECT_EQ(manifest.permissions.grants.allowed_commands.size(), 111u);
  EXPECT_EQ(manifest.permissions.catalogue.size(), 17u);
}

TEST(BuildAppManifest, MissingProgramIconLeavesTheIconOut) {
  auto manifest = build_app_manifest(EmbeddedAssetTable{}, std::nullopt);
  ASSERT_TRUE(manifest.ok()) << manifest.error_message();
  EXPECT_FALSE(manifest->default_window_icon.has_value());
  EXPECT_EQ(manifest->package_info.crate_name, "lorivex-desktop");
}

TEST(PackageInfo, UnparsableVersionIsAFailedExpectation) {
  AppConfig config = build_app_config();
  // "0.3" has no patch number, so parsing fails with the fixed prefix checked below.
  config.version = "0.3";
  auto info = build_package_info(config);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error_message().rfind("failed to parse version: ", 0), 0u) << info.error_message();
}

}  // namespace
}  // namespace manifest
