/*
 * Checks the table built from the fixture folder. Each stored path reads back through
 * manifest::read_asset to the bytes of its file on disk. Lookup matches paths exactly over a
 * displacement-based hash table. A wrong plain size or data that will not decode makes that one
 * file read as absent while the rest still read. Later tests run reads on several threads at once,
 * bound the heap kept while many reading threads stay alive, compare script digests with
 * asset_test::openssl_csp_digest, and run the embed tool on a missing or empty folder. Tests that
 * alter an entry do so through an asset_test::EditableTable built from fixture_asset_table().
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "manifest/perfect_hash.hpp"
#include "tests/assets/fixture_table.hpp"
#include "tests/assets/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using manifest::fixture_asset_table;

// A table path such as "/docs/big.txt" names the file kFixture / "docs/big.txt", which is why the
// tests below drop the path's first character with substr(1).
const fs::path kFixture = ASSET_FIXTURE_DIR;

// Turns a file's text into bytes, so it compares directly with the vector that read_asset returns.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(AssetTable, EveryFixtureFileReadsBackExactly) {
  const auto paths = asset_test::table_paths_below(kFixture);
  // Pins the fixture at twelve files, so a file added to or lost from the folder fails here before
  // any content check.
  ASSERT_EQ(paths.size(), 12u);
  EXPECT_EQ(fixture_asset_table().files.entry_count, paths.size());
  for (const std::string& path : paths) {
    // read_asset returns an empty optional for a missing or unreadable file, so presence is
    // asserted before the value is used.
    auto content = manifest::read_asset(fixture_asset_table(), path);
    ASSERT_TRUE(content.has_value()) << path;
    // Large text and incompressible noise cross many 4 KiB windows.
    EXPECT_EQ(*content, bytes_of(test_files::read_file(kFixture / path.substr(1)))) << path;
  }
}

TEST(AssetTable, LookupIsExactByteForByte) {
  // Near misses of stored paths: changed case, a missing leading slash, a trailing slash, a cut
  // extension, a doubled separator, the empty path and the root. Nothing is normalised, so each
  // must miss in both find_asset and read_asset.
  for (const char* absent : {"/Index.html", "/INDEX.HTML", "index.html", "/index.html/",
                             "/index.htm", "/assets//app-Xy12.js", "", "/"}) {
    EXPECT_EQ(manifest::find_asset(fixture_asset_table(), absent), nullptr) << absent;
    EXPECT_FALSE(manifest::read_asset(fixture_asset_table(), absent).has_value()) << absent;
  }
}

// Each stored path sits in the slot its hash and displacement pair name,
// and no two entries share a path.
TEST(AssetTable, PerfectHashInvariantsHold) {
  const auto& map = fixture_asset_table().files;
  std::set<std::string_view> seen;
  // For slot i, the path's hash under the table key is split into parts. Part g, taken modulo
  // displacement_count, picks a d1 and d2 pair, and displaced_slot must lead back to i. A
  // misplaced entry or a changed key fails this check.
  for (size_t i = 0; i < map.entry_count; ++i) {
    const auto& e = map.entries[i];
    EXPECT_TRUE(seen.insert(e.path).second) << e.path;
    auto p = manifest::split_path_hash(manifest::asset_path_hash(map.key, e.path));
    const auto& d = map.displacements[p.g % map.displacement_count];
    EXPECT_EQ(manifest::displaced_slot(p, d.d1, d.d2, map.entry_count), i) << e.path;
  }
  // The page script digest map must be hashed with the same key as the file map.
  EXPECT_EQ(fixture_asset_table().page_script_digests.key, map.key);
}

TEST(AssetTable, ListingGivesEveryStoredEntry) {
  auto listing = manifest::list_assets(fixture_asset_table());
  std::vector<std::string> listed;
  // Each listed pair is a path and its stored bytes, and no stored entry may be empty.
  for (auto [path, stored] : listing) {
    listed.emplace_back(path);
    EXPECT_FALSE(stored.empty());
  }
  auto expected = asset_test::table_paths_below(kFixture);
  // Both lists are sorted, so the comparison does not depend on the listing's order.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST(AssetTable, EveryEntryCarriesItsPlainSize) {
  for (const std::string& path : asset_test::table_paths_below(kFixture)) {
    const manifest::AssetEntry* e = manifest::find_asset(fixture_asset_table(), path);
    ASSERT_NE(e, nullptr) << path;
    // plain_size is the decoded length, so it must equal the size of the file on disk.
    EXPECT_EQ(e->plain_size, test_files::read_file(kFixture / path.substr(1)).size()) << path;
  }
}

// The answer's buffer is sized from the table before decoding; a plain size
// that does not match what the stream decodes to, or one too large to take,
// makes the file unreadable, never a longer or shorter answer.
TEST(AssetTable, WrongPlainSizeCountsAsAbsent) {
  const size_t plain = manifest::find_asset(fixture_asset_table(), "/docs/big.txt")->plain_size;
  ASSERT_GT(plain, 0u);
  // The claimed sizes are zero, one short, one over, double, one past
  // manifest::kLargestPlainAsset, and SIZE_MAX. Each must make only /docs/big.txt unreadable,
  // while /index.html in the same edited table still reads.
  for (size_t claimed :
       {size_t{0}, plain - 1, plain + 1, 2 * plain, manifest::kLargestPlainAsset + 1, SIZE_MAX}) {
    asset_test::EditableTable edited(fixture_asset_table());
    edited.entry("/docs/big.txt").plain_size = claimed;
    EXPECT_FALSE(manifest::read_asset(edited.table, "/docs/big.txt").has_value()) << claimed;
    EXPECT_TRUE(manifest::read_asset(edited.table, "/index.html").has_value()) << claimed;
  }
}

TEST(AssetTable, DataThatDoesNotDecodeCountsAsAbsent) {
  const manifest::AssetEntry* original =
      manifest::find_asset(fixture_asset_table(), "/docs/big.txt");
  ASSERT_NE(original, nullptr);
  // A copy of the stored stream, from which the broken variants below are built.
  std::vector<uint8_t> stored(original->data, original->data + original->size);

  std::vector<uint8_t> flipped = stored;
  // Alters every seventh byte, starting from the first.
  for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] ^= 0x5a;
  std::vector<uint8_t> truncated(stored.begin(), stored.begin() + stored.size() / 2);
  std::vector<uint8_t> trailing = stored;
  // A complete stream followed by one extra byte must be rejected, not read with the extra byte
  // ignored.
  trailing.push_back(0);

  for (const auto& [name, data] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"flipped", flipped}, {"truncated", truncated}, {"trailing", trailing}, {"empty", {}}}) {
    asset_test::EditableTable edited(fixture_asset_table());
    edited.replace_data("/docs/big.txt", data);
    EXPECT_FALSE(manifest::read_asset(edited.table, "/docs/big.txt").has_value()) << name;
    EXPECT_TRUE(manifest::read_asset(edited.table, "/index.html").has_value()) << name;
  }
}

// A failed decode, a small file and a large one in turn, on several threads
// at once, must each still read back exactly.
TEST(AssetTable, InterleavedReadsOnSeveralThreadsStayExact) {
  const auto paths = asset_test::table_paths_below(kFixture);
  std::map<std::string, std::vector<uint8_t>> expected;
  for (const std::string& path : paths)
    expected[path] = bytes_of(test_files::read_file(kFixture / path.substr(1)));
  const manifest::AssetEntry* big = manifest::find_asset(fixture_asset_table(), "/docs/big.txt");
  ASSERT_NE(big, nullptr);
  asset_test::EditableTable broken(fixture_asset_table());
  // A table whose big.txt holds only the first half of its stream, so every read of it fails
  // partway through the decode.
  broken.replace_data("/docs/big.txt", std::vector<uint8_t>(big->data, big->data + big->size / 2));

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  // Four threads each make ten passes over every path. Thread t starts at offset t, so with twelve
  // paths thread 3 first reads paths[3], and the threads hit different files at the same moment.
  // Before each good read, a read of the broken table fails, so any state a failed decode leaves
  // behind would spoil the read that follows it.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
          const std::string& path = paths[(i + t) % paths.size()];
          // A read of the broken file that succeeds also counts as a mismatch.
          if (manifest::read_asset(broken.table, "/docs/big.txt").has_value()) ++mismatches;
          auto content = manifest::read_asset(fixture_asset_table(), path);
          if (!content || *content != expected[path]) ++mismatches;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Bytes the allocator has handed out and not had back (heap and mmap).
size_t heap_in_use() {
  // mallinfo2 is the glibc allocator report: uordblks is main-heap bytes in use and hblkhd is
  // bytes in mmap'd blocks, so large buffers that bypass the heap are counted too.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Reads keep no decode buffers per thread: the runtime's workers live as long
// as the program.
TEST(AssetTable, ReadsOnManyThreadsKeepOneSetOfDecodeBuffers) {
  const std::string_view path = "/docs/big.txt";
  // This first read comes before the baseline, so a buffer kept once for the whole process is
  // already inside `before`.
  ASSERT_TRUE(manifest::read_asset(fixture_asset_table(), path));  // the kept set, if any
  const size_t before = heap_in_use();
  constexpr int kThreads = 8;
  // read_done opens once all eight threads have read. release keeps them alive until after the
  // heap is measured, so anything tied to a thread's lifetime is still counted.
  std::latch read_done(kThreads), release(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      EXPECT_TRUE(manifest::read_asset(fixture_asset_table(), path));
      read_done.count_down();
      release.wait();  // alive, as a worker is, while the memory is counted
    });
  }
  read_done.wait();
  const size_t after = heap_in_use();
  release.count_down();
  for (auto& thread : threads) thread.join();
  const size_t plain = test_files::read_file(kFixture / "docs" / "big.txt").size();
  // Growth must stay under one plain copy of big.txt. If even one of the eight threads kept a
  // buffer that size, the check would fail.
  EXPECT_LT(after, before + plain) << "kept " << (after - before) << " bytes more";
}

TEST(AssetTable, GlobalDigestsAreTheScriptFilesSortedAsOpensslComputesThem) {
  std::vector<std::string> expected;
  // Each .js fixture file is digested independently with asset_test::openssl_csp_digest as the
  // reference.
  for (const std::string& path : asset_test::table_paths_below(kFixture)) {
    if (path.ends_with(".js")) {
      expected.push_back(
          asset_test::openssl_csp_digest(test_files::read_file(kFixture / path.substr(1))));
    }
  }
  // The stored global digests are in sorted order, so the reference list is sorted before an
  // in-order comparison.
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 2u);

  const auto& global = fixture_asset_table().global_script_digests;
  std::vector<std::string> actual;
  for (size_t i = 0; i < global.count; ++i) {
    EXPECT_EQ(global.items[i].kind, manifest::DigestRecord::Kind::Script);
    // Every record's text has the same fixed length of 53 characters.
    EXPECT_EQ(global.items[i].text.size(), 53u);
    actual.emplace_back(global.items[i].text);
  }
  EXPECT_EQ(actual, expected);
}

TEST(AssetTable, PageDigestsCoverInlineScriptsOnly) {
  struct Page {
    std::string path;
    std::vector<std::string> inline_scripts;
  };
  // index.html has one inline script, and admin.html has two, the second with its newlines and
  // indentation kept. A path that is no stored page gets only the global digests.
  const Page pages[] = {
      {"/index.html", {R"(document.documentElement.dataset.theme = "system";)"}},
      // The commented-out element and the one with src are not inline scripts.
      {"/admin.html", {R"(window.console_page = "admin";)", "\n      window.second = 2;\n    "}},
      {"/no-such-page.html", {}},
  };
  const auto& global = fixture_asset_table().global_script_digests;
  for (const Page& page : pages) {
    std::vector<std::string> expected;
    // A page's list must be every global digest in table order, followed by its inline script
    // digests in document order.
    for (size_t i = 0; i < global.count; ++i) expected.emplace_back(global.items[i].text);
    for (const auto& script : page.inline_scripts) {
      expected.push_back(asset_test::openssl_csp_digest(script));
    }
    std::vector<std::string> actual;
    for (const auto& d : manifest::script_digests(fixture_asset_table(), page.path)) {
      actual.emplace_back(d.text);
    }
    EXPECT_EQ(actual, expected) << page.path;
  }
}

TEST(AssetTool, MissingOrEmptyFolderFailsWithAClearMessage) {
  // The scratch folder is cleared first, so leftovers from an earlier run cannot make the
  // "missing" folder exist.
  const fs::path scratch = asset_test::scratch_path("lorivex_embed_tool_test");
  fs::remove_all(scratch);
  fs::create_directories(scratch / "empty");
  struct Case {
    fs::path folder;
    std::string message;
  };
  for (const Case& c :
       {Case{scratch / "missing", "does not exist"}, Case{scratch / "empty", "holds no file"}}) {
    // EMBED_TOOL names the tool's executable, and each argument goes through shell_quote so a path
    // passes as one word.
    auto r = asset_test::run_command(asset_test::shell_quote(EMBED_TOOL) + " --input " +
                                     asset_test::shell_quote(c.folder) + " --source " +
                                     asset_test::shell_quote(scratch / "t.cpp") + " --blob " +
                                     asset_test::shell_quote(scratch / "t.bin"));
    EXPECT_NE(r.status, 0);
    // The output must give both the reason and the folder it is about.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.folder.string()), std::string::npos) << r.out;
  }
  fs::remove_all(scratch);
}

}  // namespace
