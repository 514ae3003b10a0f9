// The embedder's choice of quality per file and its cache of compressed
// files: what is stored must always decode, through the program's own
// reader, to the file's bytes, and the cache may only save work.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "manifest/embedded_asset_table.hpp"
#include "manifest/tools/brotli_codec.hpp"
#include "manifest/tools/compression_cache.hpp"
#include "manifest/tools/compression_plan.hpp"
#include "manifest/tools/file_compression.hpp"
#include "tests/assets/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;

std::string random_bytes(size_t size, unsigned seed) {
  // Seeded, so each seed gives the same bytes on every run. Each char keeps the low eight bits of
  // one draw.
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// Script-like text that compresses well but not trivially.
std::string script_text(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"const ", "function ", "return ", "this.", "value",
                         "(x, y)", " => ",      "{\n",     "}\n",   "if (",
                         ") ",     "await ",    "props",   ".map(", ";\n"};
  std::string out;
  while (out.size() < size) {
    // Each step appends a word and then a number below 1000.
    out += words[rng() % std::size(words)];
    out += std::to_string(rng() % 1000);
  }
  // Cut to exactly `size`, so the last token may be partial.
  out.resize(size);
  return out;
}

// The bytes the program's reader gives for `stored`: a one-entry table,
// whose single slot every path hashes to.
// The table records what each stream decodes to; `expected` is that size.
std::optional<std::string> read_back(const std::string& stored, const std::string& expected) {
  // With one slot and displacement {0, 0}, any hash lands on slot 0, whatever the table key.
  const manifest::Displacement displacement{0, 0};
  // plain_size is set to expected.size(). The reader sizes its buffer from it, so a stream that
  // decodes to any other length reads as absent.
  const manifest::AssetEntry entry{"/f", reinterpret_cast<const uint8_t*>(stored.data()),
                                   stored.size(), expected.size()};
  // Hash key 0, one displacement pair and one entry, and every other part of the table empty.
  const manifest::EmbeddedAssetTable table{{0, &displacement, 1, &entry, 1}, {nullptr, 0}, {}};
  auto plain = manifest::read_asset(table, "/f");
  // No value means the stream did not decode to exactly expected.size() bytes.
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

// A cache folder of this test, removed at the end.
class ScratchCache {
 public:
  // The constructor and destructor both clear the folder, so each ScratchCache starts empty. The
  // folder name is fixed, so two alive at once would share it.
  ScratchCache() { fs::remove_all(folder_); }
  ~ScratchCache() { fs::remove_all(folder_); }
  manifest::CompressionCache open() const {
    auto cache = manifest::CompressionCache::open(folder_);
    // A failed open is recorded as a non-fatal test failure.
    EXPECT_TRUE(cache.ok());
    return std::move(*cache);
  }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    // Lists the folder's direct entries. The tests compare this count with the number of source
    // files.
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path());
    return out;
  }

 private:
  fs::path folder_ = asset_test::scratch_path("lorivex_embed_cache");
};

// The real compression, counted per plain input.
class CountingCompressor {
 public:
  manifest::Compressor function() {
    // Each call is counted under its plain input while holding the lock, then compressed with the
    // program's planned compression.
    return [this](std::string_view plain, manifest::BrotliSettings planned) {
      std::lock_guard lock(mutex_);
      ++calls_[std::string(plain)];
      return manifest::compress_as_planned(plain, planned);
    };
  }
  // Reads the counts without the lock. The tests call it only after compress_files has returned.
  size_t total() const {
    size_t n = 0;
    for (const auto& [plain, count] : calls_) n += count;
    return n;
  }
  size_t calls_for(const std::string& plain) const {
    auto it = calls_.find(plain);
    return it == calls_.end() ? 0 : it->second;
  }
  void reset() { calls_.clear(); }

 private:
  std::mutex mutex_;
  std::map<std::string, size_t> calls_;
};

TEST(CompressionPlan, QualityByTypeAndSizeWindowBySize) {
  struct Case {
    const char* path;
    size_t size;
    manifest::BrotliSettings settings;
  };
  // Window bits grow with size: 300 bytes gives 10, 12004 gives 14, and 52560 gives 16. A Brotli
  // window of w bits holds 2^w - 16 bytes, so 2^21 - 16 bytes still fits 21 bits and one byte more
  // needs 22. Quality is 11 up to 8 MiB, 10 above that, and 9 past 24 MiB. png, WOFF2 in any case
  // and webm get quality 5. Only the final extension counts, so icon.png.js and a folder named
  // images.png get text settings.
  const Case cases[] = {
      {"/index.html", 300, {11, 10}},
      {"/assets/main-ihj5dXuu.js", 2'231'664, {11, 22}},
      {"/assets/chunk.js", (size_t{1} << 21) - 16, {11, 21}},
      {"/assets/chunk.js", (size_t{1} << 21) - 15, {11, 22}},
      {"/assets/large.js", 8 << 20, {11, 24}},
      {"/assets/large.js", (8 << 20) + 1, {10, 24}},
      {"/assets/huge.js", 20'000'000, {10, 24}},
      {"/assets/huge.js", (24 << 20) + 1, {9, 24}},
      {"/app-icon.png", 52'560, {5, 16}},
      {"/fonts/Inter.WOFF2", 100'000, {5, 17}},
      {"/media/intro.webm", 30'000'000, {5, 24}},
      {"/assets/icon.png.js", 1000, {11, 10}},
      {"/images.png/readme", 1000, {11, 10}},
      {"/noise.bin", 12'004, {11, 14}},
  };
  for (const Case& c : cases) {
    const manifest::BrotliSettings got = manifest::planned_settings(c.path, c.size);
    EXPECT_EQ(got.quality, c.settings.quality) << c.path << " " << c.size;
    EXPECT_EQ(got.window_bits, c.settings.window_bits) << c.path << " " << c.size;
  }
}

// Bytes that do not shrink in the quick trial skip the planned quality;
// the rest get it. Either way the program reads back the exact bytes.
TEST(CompressionPlan, IncompressibleBytesSkipThePlannedQuality) {
  struct Case {
    const char* name;
    std::string plain;
    bool incompressible;
  };
  // Half random bytes and half text: the text half shrinks, so the whole counts as compressible.
  std::string mixed = random_bytes(300'000, 3) + script_text(300'000, 4);
  const Case cases[] = {
      {"random bytes, 2 MB", random_bytes(2'000'000, 1), true},
      {"random bytes below the trial's sample size", random_bytes(100'000, 2), true},
      {"script text", script_text(300'000, 5), false},
      {"half random, half text", mixed, false},
      {"small text", "<p>entry</p>", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // Every case is planned as a .js file, so only the bytes decide which path is taken.
    const manifest::BrotliSettings planned = manifest::planned_settings("/file.js", c.plain.size());
    const std::string stored = manifest::compress_as_planned(c.plain, planned);
    ASSERT_FALSE(stored.empty()) << c.name;
    // Incompressible input must equal a compression at quality 2 with the planned window, byte for
    // byte. Anything else must use exactly the planned settings.
    const manifest::BrotliSettings expected =
        c.incompressible ? manifest::BrotliSettings{2, planned.window_bits} : planned;
    EXPECT_EQ(stored, manifest::brotli_compress(c.plain, expected)) << c.name;
    EXPECT_EQ(read_back(stored, c.plain), c.plain) << c.name;
    if (c.incompressible) {
      // The quick setting still gives a valid stream, at most 16 bytes longer than the plain
      // bytes.
      EXPECT_LE(stored.size(), c.plain.size() + 16) << c.name;
    }
  }
}

TEST(CompressionCache, ReusesAnEntryOnlyForTheSameBytesAndSettings) {
  ScratchCache scratch;
  const manifest::CompressionCache cache = scratch.open();
  const std::string plain = script_text(50'000, 7);
  const manifest::BrotliSettings settings{11, 16};
  const std::string key = manifest::cache_key(plain, settings);
  cache.keep(key, manifest::brotli_compress(plain, settings));
  // find takes the plain bytes as well as the key, so an entry is checked against the bytes it
  // should decode to, not trusted by key alone.
  ASSERT_TRUE(cache.find(key, plain).has_value());
  EXPECT_EQ(read_back(*cache.find(key, plain), plain), plain);

  std::string one_byte_changed = plain;
  one_byte_changed[25'000] ^= 1;
  struct Case {
    const char* name;
    std::string plain;
    manifest::BrotliSettings settings;
  };
  // Each case differs from the kept entry in exactly one respect.
  const Case others[] = {
      {"one byte changed", one_byte_changed, settings},
      {"one byte more", plain + " ", settings},
      {"another quality", plain, {5, 16}},
      {"another window", plain, {11, 17}},
  };
  for (const Case& c : others) {
    const std::string other_key = manifest::cache_key(c.plain, c.settings);
    EXPECT_NE(other_key, key) << c.name;
    EXPECT_FALSE(cache.find(other_key, c.plain).has_value()) << c.name;
    // Nor does the entry kept for other bytes pass for these.
    if (c.plain != plain) {
      // The kept key with different bytes must also miss.
      EXPECT_FALSE(cache.find(key, c.plain).has_value()) << c.name;
    }
  }
}

TEST(CompressionCache, DamagedOrForeignEntryIsNotUsed) {
  const std::string plain = script_text(80'000, 11);
  const std::string other = script_text(80'000, 12);
  const manifest::BrotliSettings settings{11, 17};
  const std::string stored = manifest::brotli_compress(plain, settings);
  struct Case {
    const char* name;
    std::function<void(const fs::path& entry)> damage;
  };
  // Reads the entry file, edits it in memory and writes it back.
  const auto rewrite = [](const fs::path& entry, const std::function<void(std::string&)>& edit) {
    std::string bytes = test_files::read_file(entry);
    edit(bytes);
    test_files::write_file(entry, bytes);
  };
  // The entry's key is stored right after its first newline. The "header of another key" case
  // alters that first key byte.
  const Case cases[] = {
      {"one bit of the stream flipped",
       [&](const fs::path& e) { rewrite(e, [](std::string& b) { b[b.size() / 2] ^= 0x10; }); }},
      {"cut short",
       [&](const fs::path& e) { rewrite(e, [](std::string& b) { b.resize(b.size() - 9); }); }},
      {"a byte after the stream",
       [&](const fs::path& e) { rewrite(e, [](std::string& b) { b += 'x'; }); }},
      {"emptied", [&](const fs::path& e) { rewrite(e, [](std::string& b) { b.clear(); }); }},
      {"header of another key",
       [&](const fs::path& e) { rewrite(e, [](std::string& b) { b[b.find('\n') + 1] ^= 1; }); }},
      {"a sound stream of other bytes",
       [&](const fs::path& e) {
         const std::string other_key = manifest::cache_key(other, settings);
         rewrite(e, [&](std::string& b) {
           // Copies the other file's whole entry over this one, then writes this entry's key (the
           // file stem) over the other key. The header then matches and the stream is sound, but
           // it decodes to the other bytes, so find must still refuse it.
           b = test_files::read_file(e.parent_path() / (other_key + ".br"));
           b.replace(b.find('\n') + 1, other_key.size(), e.stem().string());
         });
       }},
      {"a folder in its place",
       [&](const fs::path& e) {
         // A folder with the entry's name must be treated as a miss.
         fs::remove(e);
         fs::create_directory(e);
       }},
  };
  for (const Case& c : cases) {
    ScratchCache scratch;
    const manifest::CompressionCache cache = scratch.open();
    const std::string key = manifest::cache_key(plain, settings);
    cache.keep(key, stored);
    // A second, intact entry gives the last case a file to copy from.
    cache.keep(manifest::cache_key(other, settings), manifest::brotli_compress(other, settings));
    const fs::path entry = cache.folder() / (key + ".br");
    ASSERT_TRUE(cache.find(key, plain).has_value()) << c.name;
    c.damage(entry);
    EXPECT_FALSE(cache.find(key, plain).has_value()) << c.name;

    // The build compresses the file again and stores the right bytes.
    CountingCompressor counter;
    // After damage, the file must be compressed exactly once and the stored result must read back
    // to the plain bytes.
    auto out = manifest::compress_files({{"/f.js", plain}}, &cache, counter.function());
    ASSERT_TRUE(out.ok()) << c.name;
    EXPECT_EQ(counter.calls_for(plain), 1u) << c.name;
    EXPECT_EQ(read_back((*out)[0], plain), plain) << c.name;
  }
}

TEST(CompressFiles, ChangingOneFileRecompressesOnlyItAndDropsItsOldEntry) {
  ScratchCache scratch;
  const manifest::CompressionCache cache = scratch.open();
  std::vector<manifest::SourceFile> files = {
      {"/index.html", "<p>entry</p>"},
      {"/assets/main.js", script_text(200'000, 21)},
      {"/assets/main.css", script_text(40'000, 22)},
      {"/noise.bin", random_bytes(70'000, 23)},
      {"/logo.png", random_bytes(5'000, 24)},
  };
  // Reference output from compressing without a cache. The cache may only save work, never change
  // the bytes.
  const auto compressed_without_cache = [](const std::vector<manifest::SourceFile>& fs_) {
    auto out = manifest::compress_files(fs_, nullptr, manifest::compress_as_planned);
    EXPECT_TRUE(out.ok());
    return *out;
  };

  CountingCompressor counter;
  auto cold = manifest::compress_files(files, &cache, counter.function());
  ASSERT_TRUE(cold.ok());
  // Cold run: one compression and one cache entry per file.
  EXPECT_EQ(counter.total(), files.size());
  EXPECT_EQ(*cold, compressed_without_cache(files));
  EXPECT_EQ(scratch.entries().size(), files.size());

  counter.reset();
  auto warm = manifest::compress_files(files, &cache, counter.function());
  ASSERT_TRUE(warm.ok());
  // Warm run: every file comes from the cache, with no compression and identical output.
  EXPECT_EQ(counter.total(), 0u);
  EXPECT_EQ(*warm, *cold);

  // Changes one byte of main.js, so its bytes and its key both change.
  files[1].bytes[100'000] = '#';
  counter.reset();
  auto changed = manifest::compress_files(files, &cache, counter.function());
  ASSERT_TRUE(changed.ok());
  // Only the changed file is compressed again.
  EXPECT_EQ(counter.total(), 1u);
  EXPECT_EQ(counter.calls_for(files[1].bytes), 1u);
  EXPECT_EQ(*changed, compressed_without_cache(files));
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(read_back((*changed)[i], files[i].bytes), files[i].bytes) << files[i].path;
  // The old main.js entry is gone: the cache holds the current files only.
  EXPECT_EQ(scratch.entries().size(), files.size());
}

TEST(CompressFiles, AFileTheEncoderFailsOnIsNamed) {
  const manifest::Compressor failing = [](std::string_view plain,
                                          manifest::BrotliSettings planned) {
    // Returns an empty string for the input "bad", which compress_files must report as a failure
    // for that file.
    return plain == "bad" ? std::string() : manifest::compress_as_planned(plain, planned);
  };
  auto out = manifest::compress_files({{"/a.js", "good"}, {"/b.js", "bad"}}, nullptr, failing);
  ASSERT_FALSE(out.ok());
  // The error quotes the path of the file that failed.
  EXPECT_NE(out.error_message().find("cannot compress \"/b.js\""), std::string::npos)
      << out.error_message();
}

}  // namespace
