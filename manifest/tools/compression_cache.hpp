#pragma once
// The embedder's cache in the build folder: each file's stored bytes under
// a key of its plain bytes and settings, so a build re-compresses only the
// files that changed. An entry is used only after it is read back and found
// to decode to exactly the file's bytes, so a damaged or foreign entry costs
// a compression, never a wrong embedded file.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "manifest/tools/brotli_codec.hpp"
#include "util/result.hpp"

namespace manifest {

// Hex SHA-256 over the entry format, the encoder's version, `settings` and
// `plain`.
std::string cache_key(std::string_view plain, BrotliSettings settings);

class CompressionCache {
 public:
  // The cache in `folder`, made when missing.
  static util::Result<CompressionCache> open(const std::filesystem::path& folder);

  // The stored bytes kept under `key`, when they decode to `plain`.
  std::optional<std::string> find(const std::string& key, std::string_view plain) const;

  // Keeps `stored` under `key`; written aside and renamed into place, so a
  // build stopped midway leaves no half entry. A failure only costs time.
  void keep(const std::string& key, std::string_view stored) const;

  // Removes every entry (and left-over part) whose key is not in `keys`, so
  // the cache holds no more than the current files. Other files are left.
  void remove_all_but(const std::set<std::string>& keys) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  explicit CompressionCache(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path entry_path(const std::string& key) const;

  std::filesystem::path folder_;
};

}  // namespace manifest
