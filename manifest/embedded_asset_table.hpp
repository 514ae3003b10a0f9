#pragma once
// Read-only table of the front end's files compiled into the program:
// a perfect-hash map from path to Brotli-compressed bytes, the SHA-256
// digests of the script files, and per HTML page the digests of its inline
// scripts. The build tool generates the data; this header is its shape.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace manifest {

struct Displacement {
  uint32_t d1;
  uint32_t d2;
};

struct AssetEntry {
  std::string_view path;
  const uint8_t* data;  // Brotli stream
  size_t size;
  size_t plain_size = 0;  // what the stream decodes to
};

// A stored file that claims to decode to more than this is not read: the
// answer's buffer is sized from the claim before decoding.
inline constexpr size_t kLargestPlainAsset = size_t{1} << 30;

struct DigestRecord {
  enum class Kind : uint8_t { Script, Style } kind;
  std::string_view text;  // 'sha256-<base64>'
};

struct DigestList {
  const DigestRecord* items;
  size_t count;
};

struct PageDigestsEntry {
  std::string_view path;
  DigestList digests;
};

template <class Entry>
struct PerfectHashMap {
  uint64_t key;
  const Displacement* displacements;
  size_t displacement_count;
  const Entry* entries;  // in slot order
  size_t entry_count;
};

struct EmbeddedAssetTable {
  PerfectHashMap<AssetEntry> files;
  DigestList global_script_digests;
  PerfectHashMap<PageDigestsEntry> page_script_digests;
};

// The program's own table, generated at build time from the front-end folder.
const EmbeddedAssetTable& program_asset_table();

// The stored entry for `path` (compared byte for byte), or null.
const AssetEntry* find_asset(const EmbeddedAssetTable& table, std::string_view path);

// The decompressed content of `path`, decoded straight into a buffer of the
// stored plain size; absent when the path is not stored, its data does not
// decode, or it decodes to other than its plain size.
std::optional<std::vector<uint8_t>> read_asset(const EmbeddedAssetTable& table,
                                               std::string_view path);

// The global script digests followed by those of the page `page_path`.
std::vector<DigestRecord> script_digests(const EmbeddedAssetTable& table,
                                         std::string_view page_path);

// Every stored (path, compressed bytes) pair, in slot order.
std::vector<std::pair<std::string_view, std::span<const uint8_t>>> list_assets(
    const EmbeddedAssetTable& table);

}  // namespace manifest
