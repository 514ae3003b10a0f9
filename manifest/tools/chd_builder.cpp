/*
 * Builds a compress-hash-displace index. Each path's hash parts pick a bucket by g, and buckets
 * are placed largest first. For each bucket, the first displacement pair (d1, d2) that puts all
 * its members into free slots is kept. build_chd_shared_key retries build_chd over a sequence of
 * keys until one key indexes every map.
 */
#include "manifest/tools/chd_builder.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "manifest/perfect_hash.hpp"

namespace manifest {
namespace {

constexpr size_t kBucketLoad = 5;  // paths per displacement pair, on average
constexpr int kKeyAttempts = 64;

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::optional<ChdIndex> build_chd(uint64_t key, const std::vector<std::string>& paths) {
  const size_t n = paths.size();
  ChdIndex index;
  if (n == 0) return index;
  // About five paths per bucket, rounded up: 7 paths give (7 + 4) / 5 = 2 buckets.
  const size_t bucket_count = (n + kBucketLoad - 1) / kBucketLoad;

  std::vector<manifest::PathHashParts> parts(n);
  std::vector<std::vector<size_t>> buckets(bucket_count);
  for (size_t i = 0; i < n; ++i) {
    parts[i] = manifest::split_path_hash(manifest::asset_path_hash(key, paths[i]));
    buckets[parts[i].g % bucket_count].push_back(i);
  }
  std::vector<size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Largest buckets go first, while most slots are still free. The sort is stable, so ties keep
  // bucket order and the result for a given key is reproducible.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  index.displacements.assign(bucket_count, {0, 0});
  index.slot_of.assign(n, 0);
  // taken[slot] holds the generation that claimed it; a trial placement of
  // a bucket uses a fresh generation so clashes within the bucket show too.
  std::vector<uint64_t> taken(n, 0);
  uint64_t generation = 0;
  std::vector<size_t> trial;

  for (size_t b : order) {
    const std::vector<size_t>& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    // Tries every pair with both values below n, with d1 in the outer loop. For example, f1 = 3,
    // f2 = 5, d1 = 2, d2 = 1 and n = 7 give (1 + 6 + 5) % 7 = 5.
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        trial.clear();
        bool fits = true;
        for (size_t m : members) {
          size_t slot = manifest::displaced_slot(parts[m], d1, d2, n);
          if (taken[slot] != 0) {
            fits = false;
            break;
          }
          taken[slot] = generation;
          trial.push_back(slot);
        }
        if (!fits) {
          // Frees only this trial's slots; slots claimed by buckets already placed keep their
          // nonzero generation and stay taken.
          for (size_t slot : trial) taken[slot] = 0;
          continue;
        }
        for (size_t k = 0; k < members.size(); ++k) index.slot_of[members[k]] = trial[k];
        index.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return index;
}

util::Result<ChdIndexes> build_chd_shared_key(const std::vector<std::vector<std::string>>& maps) {
  // Two equal paths never get slots of their own, whatever the key.
  for (const auto& paths : maps) {
    std::vector<std::string_view> sorted(paths.begin(), paths.end());
    std::sort(sorted.begin(), sorted.end());
    if (auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
      return util::make_error("the path \"" + std::string(*twice) + "\" is given twice");
    }
  }
  uint64_t seed = 0x6c6f72697665784bULL;  // fixed, so builds are reproducible
  for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
    // Each attempt takes the next SplitMix64 output as its key, so the same maps always yield the
    // same key and the same indexes, in map order.
    ChdIndexes result{splitmix64(seed), {}};
    bool all = true;
    for (const auto& paths : maps) {
      std::optional<ChdIndex> idx = build_chd(result.key, paths);
      // A single map failing abandons the whole key, since all maps must share it.
      if (!idx) {
        all = false;
        break;
      }
      result.indexes.push_back(std::move(*idx));
    }
    if (all) return result;
  }
  return util::make_error("no perfect-hash key found for the front-end files");
}

}  // namespace manifest
