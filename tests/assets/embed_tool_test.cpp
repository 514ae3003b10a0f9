// Parts of the build tool that the fixture table cannot stress: index
// construction at scale and inline-script extraction from awkward pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "manifest/perfect_hash.hpp"
#include "manifest/tools/chd_builder.hpp"
#include "manifest/tools/front_end_files.hpp"
#include "manifest/tools/script_digests.hpp"
#include "tests/assets/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;

// A front-end folder made by the test (with room beside it for files
// outside it), removed at the end.
class ScratchFrontEnd {
 public:
  // The member initializer has already set scratch_, so the constructor first clears anything left
  // there, then writes two files inside the folder and one beside it. Every instance uses the same
  // path, so only one may be alive at a time.
  ScratchFrontEnd() {
    fs::remove_all(scratch_);
    fs::create_directories(root() / "assets");
    write("index.html", "<p>entry</p>");
    write("assets/main-abc.js", "main()");
    test_files::write_file(scratch_ / "outside.txt", "not for the program");
  }
  ~ScratchFrontEnd() { fs::remove_all(scratch_); }

  fs::path root() const { return scratch_ / "front"; }
  fs::path outside() const { return scratch_ / "outside.txt"; }
  void write(const std::string& name, const std::string& bytes) const {
    test_files::write_file(root() / name, bytes);
  }

  fs::path cache() const { return scratch_ / "cache"; }
  fs::path blob() const { return scratch_ / "t.bin"; }
  fs::path source() const { return scratch_ / "t.cpp"; }

  // Runs the real embedder on the folder.
  asset_test::CommandOutput embed(const std::string& more = "") const {
    // `more` is appended with no separator and must begin with a space, as the cache option built
    // below does.
    return asset_test::run_command(asset_test::shell_quote(EMBED_TOOL) + " --input " +
                                   asset_test::shell_quote(root()) + " --source " +
                                   asset_test::shell_quote(source()) + " --blob " +
                                   asset_test::shell_quote(blob()) + more);
  }

 private:
  fs::path scratch_ = asset_test::scratch_path("lorivex_front_end_links");
};

TEST(FrontEndFiles, LinkInsideTheFolderServesItsTargetsBytesUnderItsOwnPath) {
  ScratchFrontEnd front;
  // Link targets are relative to the link's own folder: latest.js points at its sibling
  // main-abc.js, and current points at assets.
  fs::create_symlink("main-abc.js", front.root() / "assets" / "latest.js");
  fs::create_directory_symlink("assets", front.root() / "current");

  auto files = manifest::read_front_end_files(front.root());
  ASSERT_TRUE(files.ok()) << files.error_message();
  std::vector<std::string> paths;
  for (const auto& f : *files) {
    paths.push_back(f.path);
    if (f.path != "/index.html") {
      EXPECT_EQ(f.bytes, "main()") << f.path;
    }
  }
  // Each link is listed under its own path with its target's bytes, and the folder link repeats
  // all of assets, the file link included, so four paths hold "main()". The list comes back
  // sorted.
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/latest.js", "/assets/main-abc.js",
                                             "/current/latest.js", "/current/main-abc.js",
                                             "/index.html"}));
  const auto built = front.embed();
  EXPECT_EQ(built.status, 0) << built.out;
}

TEST(FrontEndFiles, LinkThatLeavesTheFolderOrLoopsFailsTheBuildNamingIt) {
  struct Case {
    const char* name;
    std::function<void(const ScratchFrontEnd&)> make;
    std::string link;
    std::string why;
  };
  const Case cases[] = {
      {"relative link to a file beside the folder",
       [](const ScratchFrontEnd& f) {
         // From front/assets, "../../outside.txt" reaches the scratch folder's outside.txt, one
         // level above the front-end root.
         fs::create_symlink("../../outside.txt", f.root() / "assets" / "outside.txt");
       },
       "\"/assets/outside.txt\"", "leads out of the front-end folder"},
      {"absolute link to a file outside",
       [](const ScratchFrontEnd& f) { fs::create_symlink(f.outside(), f.root() / "notes.txt"); },
       "\"/notes.txt\"", "leads out of the front-end folder"},
      {"link to the folder holding the front-end folder",
       [](const ScratchFrontEnd& f) {
         // "../.." from front/assets is the scratch folder, which holds the whole front-end
         // folder.
         fs::create_directory_symlink("../..", f.root() / "assets" / "all");
       },
       "\"/assets/all\"", "leads out of the front-end folder"},
      {"link to a folder above it inside the front-end folder",
       [](const ScratchFrontEnd& f) {
         // ".." from front/assets is the front-end root, an ancestor of the link, so following it
         // would descend without end. It has its own reason text.
         fs::create_directory_symlink("..", f.root() / "assets" / "up");
       },
       "\"/assets/up\"", "leads back to a folder above it"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case; the previous one is removed at the end of its iteration, so no
    // case sees another's link.
    ScratchFrontEnd front;
    c.make(front);
    const auto built = front.embed();
    EXPECT_NE(built.status, 0) << c.name;
    EXPECT_NE(built.out.find(c.link), std::string::npos) << c.name << ": " << built.out;
    EXPECT_NE(built.out.find(c.why), std::string::npos) << c.name << ": " << built.out;
  }
}

// The cache changes how long a build takes, never what it makes: warm,
// with every entry damaged, or with the cache left out, the table and its
// bytes are the same.
TEST(EmbedTool, CacheNeverChangesTheTable) {
  ScratchFrontEnd front;
  std::string noise(40'000, '\0');
  // Deterministic but varied bytes: multiply the index, shift, keep the low byte, so every run
  // embeds the same content.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  front.write("noise.bin", noise);
  front.write("assets/app.css", std::string(30'000, 'a') + ".b{color:red}");
  const std::string with_cache = " --cache " + asset_test::shell_quote(front.cache());

  struct Run {
    const char* name;
    std::function<void()> before;
    std::string options;
  };
  // Order matters: cold fills the cache, warm reads it back, the damaged run alters entries the
  // earlier runs wrote, and the last one leaves the cache out.
  const Run runs[] = {
      {"cold", [] {}, with_cache},
      {"warm", [] {}, with_cache},
      {"every entry damaged",
       [&] {
         for (const auto& e : fs::directory_iterator(front.cache())) {
           std::string bytes = test_files::read_file(e.path());
           // XOR with 0x55 changes the second-to-last byte of each entry, so each entry needs at
           // least two bytes.
           bytes[bytes.size() - 2] ^= 0x55;
           test_files::write_file(e.path(), bytes);
         }
       },
       with_cache},
      {"without the cache", [] {}, ""},
  };
  std::string first_blob, first_source;
  for (const Run& r : runs) {
    r.before();
    const auto built = front.embed(r.options);
    ASSERT_EQ(built.status, 0) << r.name << ": " << built.out;
    // The first run's blob and source become the baseline that every later run must match.
    if (first_blob.empty()) {
      first_blob = test_files::read_file(front.blob());
      first_source = test_files::read_file(front.source());
      continue;
    }
    EXPECT_EQ(test_files::read_file(front.blob()), first_blob) << r.name;
    EXPECT_EQ(test_files::read_file(front.source()), first_source) << r.name;
  }
  // Four files are embedded (index.html, main-abc.js, noise.bin, app.css), so exactly four entries
  // shows that no run added entries beside the damaged ones.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(front.cache())) ++entries;
  EXPECT_EQ(entries, 4u);  // one per file
}

TEST(ChdBuilder, PathGivenTwiceIsNamed) {
  // "/a.js" appears twice in the first list; the build must fail and quote it.
  auto built = manifest::build_chd_shared_key({{"/a.js", "/index.html", "/a.js"}, {"/index.html"}});
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error_message().find("\"/a.js\" is given twice"), std::string::npos)
      << built.error_message();
}

TEST(ChdBuilder, PlacesThousandsOfPathsInDistinctSlots) {
  std::vector<std::string> files, pages;
  for (int i = 0; i < 3000; ++i)
    files.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
  for (int i = 0; i < 3; ++i) pages.push_back("/page" + std::to_string(i) + ".html");

  // Three lists share one key; the third is empty.
  auto built = manifest::build_chd_shared_key({files, pages, {}});
  ASSERT_TRUE(built.ok()) << built.error_message();
  for (size_t m = 0; m < 2; ++m) {
    const auto& paths = m == 0 ? files : pages;
    const auto& index = built->indexes[m];
    std::set<size_t> slots;
    for (size_t i = 0; i < paths.size(); ++i) {
      // The reader's rule gives the slot the builder chose.
      auto p = manifest::split_path_hash(manifest::asset_path_hash(built->key, paths[i]));
      // The displacement pair is picked by g modulo the pair count, and displaced_slot maps into
      // the list's own size.
      const auto& d = index.displacements[p.g % index.displacements.size()];
      size_t slot = manifest::displaced_slot(p, d.d1, d.d2, paths.size());
      EXPECT_EQ(slot, index.slot_of[i]) << paths[i];
      slots.insert(slot);
    }
    // As many distinct slots as paths means each path owns its own slot.
    EXPECT_EQ(slots.size(), paths.size());
  }
  EXPECT_TRUE(built->indexes[2].displacements.empty());
}

TEST(InlineScripts, OnlyScriptElementsWithoutSrc) {
  struct Case {
    const char* html;
    std::vector<std::string> scripts;
  };
  // Matching ignores case, a src inside a quoted value doesn't count, and text inside a comment is
  // skipped. Tags that only begin with "script" don't match, an unclosed script yields nothing,
  // and an empty one yields one empty string.
  const Case cases[] = {
      {"<script>a()</script>", {"a()"}},
      {"<script src=x.js></script><script>b()</script>", {"b()"}},
      {"<SCRIPT type=module>c()</ScRiPt >", {"c()"}},
      {"<script data-x='src=\"y\" >'>d()</script>", {"d()"}},
      {"<script\nasync\nSRC=\"z.js\"></script>", {}},
      {"<!-- <script>e()</script> --><script>f()</script>", {"f()"}},
      {"<scripts>no</scripts><noscript>no</noscript>", {}},
      {"<script>\n  multi\n  line\n</script>", {"\n  multi\n  line\n"}},
      {"<script>unclosed", {}},
      {"<script></script>", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (auto s : manifest::inline_scripts(c.html)) got.emplace_back(s);
    EXPECT_EQ(got, c.scripts) << c.html;
  }
}

TEST(InlineScripts, TextAsTheHtmlParserHandsItOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\nb"},
      {"\r\r\n\n\r", "\n\n\n\n"},
      {"\n\r", "\n\n"},
      {std::string("a\0b\0", 4),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"plain \xE5\xB2\x9A text\n", "plain \xE5\xB2\x9A text\n"},
      {"", ""},
  };
  for (const auto& [raw, parsed] : cases)
    EXPECT_EQ(manifest::parsed_script_text(raw), parsed) << raw;
}

TEST(CspDigest, KnownValues) {
  // printf '' | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(manifest::csp_sha256(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // The quote and "sha256-" take 8 characters, 32 digest bytes take 44 in base64, and the closing
  // quote takes 1, giving 53.
  EXPECT_EQ(manifest::csp_sha256("alert(1)").size(), 53u);
}

}  // namespace
