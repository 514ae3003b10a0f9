#include "manifest/embedded_asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

#include "manifest/perfect_hash.hpp"

namespace manifest {
namespace {

constexpr size_t kWindow = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Streams the Brotli data through fixed windows into a buffer that starts at
// the compressed size and grows as the output needs.
std::optional<std::vector<uint8_t>> brotli_decode(const uint8_t* data, size_t size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;

  std::vector<uint8_t> out;
  out.reserve(size);
  uint8_t window[kWindow];
  size_t consumed = 0;
  for (;;) {
    size_t chunk = size - consumed < kWindow ? size - consumed : kWindow;
    const uint8_t* next_in = data + consumed;
    size_t avail_in = chunk;
    BrotliDecoderResult r;
    do {
      uint8_t* next_out = window;
      size_t avail_out = kWindow;
      r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out,
                                        nullptr);
      out.insert(out.end(), window, window + (kWindow - avail_out));
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    consumed += chunk - avail_in;

    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after the stream's end mean the data is not one stream.
      if (consumed != size) return std::nullopt;
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // Needs more input: a stream cut short has nothing more to give.
    if (consumed == size) return std::nullopt;
  }
}

}  // namespace

const AssetEntry* find_asset(const EmbeddedAssetTable& table, std::string_view path) {
  return perfect_hash_find(table.files, path);
}

std::optional<std::vector<uint8_t>> read_asset(const EmbeddedAssetTable& table,
                                               std::string_view path) {
  const AssetEntry* e = find_asset(table, path);
  if (!e) return std::nullopt;
  return brotli_decode(e->data, e->size);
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
