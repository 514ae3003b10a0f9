#include "manifest/embedded_asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

#include "manifest/perfect_hash.hpp"

namespace manifest {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Decodes the whole stream in one pass straight into the answer's buffer,
// sized from the table: no growing buffer, no second copy, and nothing kept
// afterwards. The decoder's own ring buffer comes from malloc and goes back
// with it (the large ones are mapped apart, see large_blocks.hpp).
std::optional<std::vector<uint8_t>> decode_entry(const AssetEntry& e) {
  if (e.plain_size > kLargestPlainAsset) return std::nullopt;
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<uint8_t> out(e.plain_size);
  size_t avail_in = e.size;
  const uint8_t* next_in = e.data;
  size_t avail_out = out.size();
  uint8_t* next_out = out.data();
  const BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                              &avail_out, &next_out, nullptr);
  // Exactly one stream that fills the buffer: more output than the table
  // says, less, or bytes after the stream's end all mean the entry is bad.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0 || avail_out != 0) return std::nullopt;
  return out;
}

}  // namespace

const AssetEntry* find_asset(const EmbeddedAssetTable& table, std::string_view path) {
  return perfect_hash_find(table.files, path);
}

std::optional<std::vector<uint8_t>> read_asset(const EmbeddedAssetTable& table,
                                               std::string_view path) {
  const AssetEntry* e = find_asset(table, path);
  if (!e) return std::nullopt;
  return decode_entry(*e);
}

std::vector<DigestRecord> script_digests(const EmbeddedAssetTable& table,
                                         std::string_view page_path) {
  const DigestList& global = table.global_script_digests;
  std::vector<DigestRecord> out(global.items, global.items + global.count);
  if (const PageDigestsEntry* page = perfect_hash_find(table.page_script_digests, page_path)) {
    out.insert(out.end(), page->digests.items, page->digests.items + page->digests.count);
  }
  return out;
}

std::vector<std::pair<std::string_view, std::span<const uint8_t>>> list_assets(
    const EmbeddedAssetTable& table) {
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> out;
  out.reserve(table.files.entry_count);
  for (size_t i = 0; i < table.files.entry_count; ++i) {
    const AssetEntry& e = table.files.entries[i];
    out.emplace_back(e.path, std::span<const uint8_t>(e.data, e.size));
  }
  return out;
}

}  // namespace manifest
