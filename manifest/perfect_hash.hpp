#pragma once
// Compress-hash-displace index shared by the build tool and the reader:
// one SipHash of the path picks a displacement pair, which places the path
// in its slot.

#include <cstdint>
#include <string_view>

#include "manifest/embedded_asset_table.hpp"
#include "manifest/siphash13.hpp"

namespace manifest {

struct PathHashParts {
  uint32_t g;   // chooses the displacement pair
  uint32_t f1;  // scaled by d1
  uint32_t f2;  // added as is
};

inline PathHashParts split_path_hash(Hash128 h) {
  return {static_cast<uint32_t>(h.h1 >> 32), static_cast<uint32_t>(h.h1),
          static_cast<uint32_t>(h.h2)};
}

// Slot of a path whose hash parts are `p`, for the pair (d1, d2), among
// `entry_count` slots. The sum wraps at 2^32 before the reduction.
inline size_t displaced_slot(const PathHashParts& p, uint32_t d1, uint32_t d2, size_t entry_count) {
  uint32_t mixed = d2 + p.f1 * d1 + p.f2;
  return mixed % entry_count;
}

// The entry stored for `path`, or null. One hash and one comparison; no
// allocation.
template <class Entry>
const Entry* perfect_hash_find(const PerfectHashMap<Entry>& map, std::string_view path) {
  if (map.entry_count == 0 || map.displacement_count == 0) return nullptr;
  PathHashParts p = split_path_hash(asset_path_hash(map.key, path));
  const Displacement& d = map.displacements[p.g % map.displacement_count];
  const Entry& e = map.entries[displaced_slot(p, d.d1, d.d2, map.entry_count)];
  return e.path == path ? &e : nullptr;
}

}  // namespace manifest
