// Build tool: embeds the front-end folder into the program as an asset
// table. Compresses every file with Brotli, computes the script digests of
// the content security policy, builds the perfect-hash indexes and writes
// the generated C++ source plus the blob of compressed bytes it includes.
// With --cache, files compressed by an earlier run are taken from that
// folder instead of being compressed again.
//
//   lorivex_embed_assets --input DIR --source OUT.cpp --blob OUT.bin
//                        [--function NAME] [--cache DIR]

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "manifest/tools/chd_builder.hpp"
#include "manifest/tools/compression_cache.hpp"
#include "manifest/tools/compression_plan.hpp"
#include "manifest/tools/file_compression.hpp"
#include "manifest/tools/front_end_files.hpp"
#include "manifest/tools/script_digests.hpp"
#include "manifest/tools/table_source.hpp"

namespace {

// Command-line settings. input, source and blob are required, function names the generated table
// function, and an empty cache means no cache is used.
struct Options {
  std::string input;
  std::string source;
  std::string blob;
  std::string function = "program_asset_table";
  std::string cache;
};

bool parse_options(int argc, char** argv, Options& o) {
  // Arguments come in flag-value pairs. A repeated flag overwrites the earlier value, and any
  // unknown flag fails.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--input")
      o.input = value;
    else if (flag == "--source")
      o.source = value;
    else if (flag == "--blob")
      o.blob = value;
    else if (flag == "--function")
      o.function = value;
    else if (flag == "--cache")
      o.cache = value;
    else
      return false;
  }
  // An even argc means a flag lacks its value, such as a trailing --cache with nothing after it.
  if (argc % 2 != 1 || o.input.empty() || o.source.empty() || o.blob.empty()) return false;
  // The function name must be usable as a C++ identifier: nonempty, no leading digit, and only
  // letters, digits and underscores.
  if (o.function.empty() || std::isdigit(static_cast<unsigned char>(o.function[0]))) return false;
  return std::all_of(o.function.begin(), o.function.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool ends_with_nocase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  // Only the character from s is lowercased, so the suffix must be given in lower case; for
  // example, "Index.HTML" matches ".html".
  return std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Returns false when opening or writing failed.
  return static_cast<bool>(out);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "lorivex_embed_assets: error: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse_options(argc, argv, opt)) {
    return fail(
        "usage: lorivex_embed_assets --input DIR --source OUT.cpp --blob OUT.bin "
        "[--function NAME] [--cache DIR]");
  }
  auto files = manifest::read_front_end_files(opt.input);
  if (!files) return fail(files.error_message());

  std::optional<manifest::CompressionCache> cache;
  if (!opt.cache.empty()) {
    auto opened = manifest::CompressionCache::open(opt.cache);
    if (!opened) return fail(opened.error_message());
    cache.emplace(std::move(*opened));
  }
  // Below, compressed[i] is taken as the stored bytes of (*files)[i]. With no cache, the pointer
  // passed is null.
  auto stored =
      manifest::compress_files(*files, cache ? &*cache : nullptr, manifest::compress_as_planned);
  if (!stored) return fail(stored.error_message());
  std::vector<std::string>& compressed = *stored;
  std::vector<std::string> paths;
  std::vector<std::string> global_digests;
  std::vector<manifest::EmittedPage> pages;
  for (size_t i = 0; i < files->size(); ++i) {
    const manifest::SourceFile& f = (*files)[i];
    paths.push_back(f.path);
    // The digest of every script file goes into one list shared by all pages.
    if (ends_with_nocase(f.path, ".js")) global_digests.push_back(manifest::csp_sha256(f.bytes));
    if (ends_with_nocase(f.path, ".html")) {
      manifest::EmittedPage page{f.path, {}};
      // The digest of each inline script is taken over its parsed text and recorded for that page.
      for (std::string_view script : manifest::inline_scripts(f.bytes)) {
        page.digests.push_back(manifest::csp_sha256(manifest::parsed_script_text(script)));
      }
      pages.push_back(std::move(page));
    }
  }
  // Sorted so the output does not depend on the order the files were read in.
  std::sort(global_digests.begin(), global_digests.end());

  std::vector<std::string> page_paths;
  for (const auto& p : pages) page_paths.push_back(p.path);
  // Index 0 covers all files and index 1 only the HTML pages; both use chd->key.
  auto chd = manifest::build_chd_shared_key({paths, page_paths});
  if (!chd) return fail(chd.error_message());

  manifest::TableSource t;
  t.function_name = opt.function;
  // Made absolute so the path written into the source still names the blob from any working
  // directory.
  t.blob_path = std::filesystem::absolute(opt.blob).string();
  t.key = chd->key;
  for (const auto& d : chd->indexes[0].displacements)
    t.file_index.displacements.emplace_back(d.d1, d.d2);
  for (const auto& d : chd->indexes[1].displacements)
    t.page_index.displacements.emplace_back(d.d1, d.d2);

  std::string blob;
  t.files.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // Each file goes to its hash slot, but its offset is the blob size before it, in input order.
    // For example, stored sizes 100 and 40 give offsets 0 and 100 and a 140-byte blob.
    t.files[chd->indexes[0].slot_of[i]] = {paths[i], blob.size(), compressed[i].size(),
                                           (*files)[i].bytes.size()};
    blob += compressed[i];
  }
  t.blob_size = blob.size();
  t.global_digests = std::move(global_digests);
  t.pages.resize(pages.size());
  // Pages go to their slots in the page index in the same way.
  for (size_t i = 0; i < pages.size(); ++i)
    t.pages[chd->indexes[1].slot_of[i]] = std::move(pages[i]);

  // The blob is written before the source that refers to it.
  if (!write_file(opt.blob, blob)) return fail("cannot write \"" + opt.blob + "\"");
  if (!write_file(opt.source, manifest::render_table_source(t))) {
    return fail("cannot write \"" + opt.source + "\"");
  }
  return 0;
}
