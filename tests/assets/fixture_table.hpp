#pragma once
// The table the build tool generates from tests/assets/fixture.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "manifest/embedded_asset_table.hpp"

namespace manifest {
const EmbeddedAssetTable& fixture_asset_table();
}

namespace asset_test {

// A copy of a table's file map whose entries the test may change; the copy
// keeps the key and displacements, so lookups still find every path.
struct EditableTable {
  std::vector<manifest::AssetEntry> entries;
  std::vector<std::vector<uint8_t>> replaced;  // owns replaced data
  manifest::EmbeddedAssetTable table;

  explicit EditableTable(const manifest::EmbeddedAssetTable& source) : table(source) {
    entries.assign(source.files.entries, source.files.entries + source.files.entry_count);
    table.files.entries = entries.data();
  }

  void replace_data(std::string_view path, std::vector<uint8_t> data) {
    manifest::AssetEntry& e = entry(path);
    replaced.push_back(std::move(data));
    e.data = replaced.back().data();
    e.size = replaced.back().size();
  }

  manifest::AssetEntry& entry(std::string_view path) {
    return *std::find_if(entries.begin(), entries.end(),
                         [&](const manifest::AssetEntry& e) { return e.path == path; });
  }
};

}  // namespace asset_test
