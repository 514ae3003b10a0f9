#include "manifest/embedded_asset_table.hpp"

#include <brotli/decode.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "manifest/perfect_hash.hpp"

namespace manifest {
namespace {

constexpr size_t kWindow = 4096;

// Fresh pages cost more than the decoding itself: a 2 MB script needs a
// 4 MiB ring buffer inside the decoder and a growing output buffer, and
// faulting both in on every read made the streamed read several times slower
// than a one-call decode. So the decoder's largest block (its ring buffer,
// at most 16 MiB without Brotli's large-window mode) and the decode buffer
// are kept for the next read, and the answer is one exactly sized copy.
// Blocks carry their size in a header so a freed block can be compared with
// the kept one.
constexpr size_t kHeader = 16;  // keeps malloc's 16-byte alignment
constexpr size_t kKeptMinimum = 64 * 1024;
constexpr size_t kKeptDecodedMaximum = 16 * 1024 * 1024;

class DecoderBlocks {
 public:
  DecoderBlocks() = default;
  DecoderBlocks(const DecoderBlocks&) = delete;
  DecoderBlocks& operator=(const DecoderBlocks&) = delete;
  ~DecoderBlocks() { std::free(kept_); }

  void* allocate(size_t size) {
    if (size >= kKeptMinimum && kept_ && !lent_ && size_of(kept_) >= size) {
      lent_ = true;
      return static_cast<char*>(kept_) + kHeader;
    }
    void* base = std::malloc(size + kHeader);
    if (!base) return nullptr;
    std::memcpy(base, &size, sizeof size);
    return static_cast<char*>(base) + kHeader;
  }

  void release(void* block) {
    if (!block) return;
    void* base = static_cast<char*>(block) - kHeader;
    if (base == kept_) {
      lent_ = false;
      return;
    }
    const size_t size = size_of(base);
    if (size >= kKeptMinimum && !lent_ && (!kept_ || size > size_of(kept_))) {
      std::free(kept_);
      kept_ = base;
      return;
    }
    std::free(base);
  }

 private:
  static size_t size_of(const void* base) {
    size_t size;
    std::memcpy(&size, base, sizeof size);
    return size;
  }

  void* kept_ = nullptr;
  bool lent_ = false;
};

struct Scratch {
  DecoderBlocks blocks;
  std::vector<uint8_t> decoded;
};

// One kept scratch for the whole process, not one per thread: with a 2 MB
// bundle each runtime worker would hold about 6.5 MiB of it. A read takes the
// kept one when it is free; a read beside it decodes with fresh memory,
// which goes back as soon as that read ends.
class KeptScratch {
 public:
  std::unique_ptr<Scratch> take() {
    std::lock_guard lock(mutex_);
    if (kept_) return std::move(kept_);
    return std::make_unique<Scratch>();
  }

  void give_back(std::unique_ptr<Scratch> scratch) {
    // An unusually large file does not keep its buffer alive afterwards.
    if (scratch->decoded.capacity() > kKeptDecodedMaximum)
      std::vector<uint8_t>().swap(scratch->decoded);
    std::lock_guard lock(mutex_);
    if (!kept_) kept_ = std::move(scratch);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Scratch> kept_;
};

KeptScratch& kept_scratch() {
  // Never destroyed: a worker may still read while the process ends.
  static KeptScratch* kept = new KeptScratch;
  return *kept;
}

void* allocate_block(void* opaque, size_t size) {
  return static_cast<DecoderBlocks*>(opaque)->allocate(size);
}
void release_block(void* opaque, void* block) {
  static_cast<DecoderBlocks*>(opaque)->release(block);
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Streams the Brotli data through fixed windows into the scratch's decode
// buffer, which starts at the compressed size and grows as the output needs.
bool brotli_decode(const uint8_t* data, size_t size, Scratch& scratch) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(allocate_block, release_block, &scratch.blocks));
  if (!state) return false;

  std::vector<uint8_t>& out = scratch.decoded;
  out.clear();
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
      return consumed == size;
    }
    if (r == BROTLI_DECODER_RESULT_ERROR) return false;
    // Needs more input: a stream cut short has nothing more to give.
    if (consumed == size) return false;
  }
}

std::optional<std::vector<uint8_t>> decode_copy(const uint8_t* data, size_t size) {
  std::unique_ptr<Scratch> scratch = kept_scratch().take();
  std::optional<std::vector<uint8_t>> answer;
  if (brotli_decode(data, size, *scratch))
    answer.emplace(scratch->decoded.begin(), scratch->decoded.end());
  kept_scratch().give_back(std::move(scratch));
  return answer;
}

}  // namespace

const AssetEntry* find_asset(const EmbeddedAssetTable& table, std::string_view path) {
  return perfect_hash_find(table.files, path);
}

std::optional<std::vector<uint8_t>> read_asset(const EmbeddedAssetTable& table,
                                               std::string_view path) {
  const AssetEntry* e = find_asset(table, path);
  if (!e) return std::nullopt;
  return decode_copy(e->data, e->size);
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
