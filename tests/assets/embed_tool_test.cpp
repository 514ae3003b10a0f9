// Parts of the build tool that the fixture table cannot stress: index
// construction at scale and inline-script extraction from awkward pages.

#include <gtest/gtest.h>

#include <set>

#include "manifest/perfect_hash.hpp"
#include "manifest/tools/chd_builder.hpp"
#include "manifest/tools/script_digests.hpp"

namespace {

TEST(ChdBuilder, PlacesThousandsOfPathsInDistinctSlots) {
  std::vector<std::string> files, pages;
  for (int i = 0; i < 3000; ++i)
    files.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
  for (int i = 0; i < 3; ++i) pages.push_back("/page" + std::to_string(i) + ".html");

  auto built = embed::build_chd_shared_key({files, pages, {}});
  ASSERT_TRUE(built.has_value());
  for (size_t m = 0; m < 2; ++m) {
    const auto& paths = m == 0 ? files : pages;
    const auto& index = built->indexes[m];
    std::set<size_t> slots;
    for (size_t i = 0; i < paths.size(); ++i) {
      // The reader's rule gives the slot the builder chose.
      auto p = manifest::split_path_hash(manifest::asset_path_hash(built->key, paths[i]));
      const auto& d = index.displacements[p.g % index.displacements.size()];
      size_t slot = manifest::displaced_slot(p, d.d1, d.d2, paths.size());
      EXPECT_EQ(slot, index.slot_of[i]) << paths[i];
      slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), paths.size());
  }
  EXPECT_TRUE(built->indexes[2].displacements.empty());
}

TEST(InlineScripts, OnlyScriptElementsWithoutSrc) {
  struct Case {
    const char* html;
    std::vector<std::string> scripts;
  };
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
    for (auto s : embed::inline_scripts(c.html)) got.emplace_back(s);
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
  for (const auto& [raw, parsed] : cases) EXPECT_EQ(embed::parsed_script_text(raw), parsed) << raw;
}

TEST(CspDigest, KnownValues) {
  // printf '' | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(embed::csp_sha256(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(embed::csp_sha256("alert(1)").size(), 53u);
}

}  // namespace
