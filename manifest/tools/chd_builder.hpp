#pragma once
// Builds compress-hash-displace indexes for the asset table's two maps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manifest/embedded_asset_table.hpp"
#include "util/result.hpp"

namespace manifest {

struct ChdIndex {
  std::vector<manifest::Displacement> displacements;
  std::vector<size_t> slot_of;  // slot_of[i]: slot of the i-th input path
};

// Places every path in its own slot for `key`, or gives up when no pair of
// displacements fits one of the buckets (the caller then tries another key).
std::optional<ChdIndex> build_chd(uint64_t key, const std::vector<std::string>& paths);

// Finds one key under which every list of paths gets an index; all maps of
// a table share the key. Fails naming a path that a list holds twice.
struct ChdIndexes {
  uint64_t key;
  std::vector<ChdIndex> indexes;
};
util::Result<ChdIndexes> build_chd_shared_key(const std::vector<std::vector<std::string>>& maps);

}  // namespace manifest
