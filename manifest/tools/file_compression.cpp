/*
 * Compresses each source file on a pool of threads that claim positions from a shared counter,
 * largest file first, and each thread writes only its own file's slots, so no lock is needed.
 * Settings for every file are planned before any thread starts. After all threads join, any empty
 * result fails the whole call, and only then are unused cache entries removed.
 */
#include "manifest/tools/file_compression.hpp"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <set>
#include <thread>

#include "manifest/tools/compression_plan.hpp"

namespace manifest {

util::Result<std::vector<std::string>> compress_files(const std::vector<SourceFile>& files,
                                                      const CompressionCache* cache,
                                                      const Compressor& compress) {
  std::vector<BrotliSettings> settings;
  // Stays a vector of empty strings when there is no cache; slot i is written only by the thread
  // that claimed file i.
  std::vector<std::string> keys(files.size());
  for (const SourceFile& f : files) settings.push_back(planned_settings(f.path, f.bytes.size()));

  std::vector<size_t> order(files.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return files[a].bytes.size() > files[b].bytes.size();
  });

  std::vector<std::string> out(files.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic post-increment hands each position of order to exactly one thread; a thread stops
    // once the counter passes the end.
    for (size_t n; (n = next++) < order.size();) {
      const size_t i = order[n];
      const std::string& plain = files[i].bytes;
      if (cache) {
        keys[i] = cache_key(plain, settings[i]);
        if (auto kept = cache->find(keys[i], plain)) {
          out[i] = std::move(*kept);
          continue;
        }
      }
      out[i] = compress(plain, settings[i]);
      if (cache && !out[i].empty()) cache->keep(keys[i], out[i]);
    }
  };
  // At least one worker and at most one per file; with no files no thread starts and the result is
  // empty.
  const size_t workers =
      std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), files.size());
  std::vector<std::thread> pool;
  for (size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  for (size_t i = 0; i < files.size(); ++i) {
    if (out[i].empty()) return util::make_error("cannot compress \"" + files[i].path + "\"");
  }
  // Reached only when every file compressed, so a failed run leaves every cache entry in place.
  if (cache) cache->remove_all_but(std::set<std::string>(keys.begin(), keys.end()));
  return out;
}

}  // namespace manifest
