/*
 * Checks which files a page loads from its own origin, as hostkit::page_references returns them.
 * Each test feeds HTML text and the page's own table path, then compares the returned list of
 * table paths. The first test covers which tags and attributes count, the second resolves relative
 * names against the page's folder, and the third covers broken or oversized markup.
 */
#include "shell/page_references.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hostkit::page_references;
using Paths = std::vector<std::string>;

// Only stylesheet, modulepreload and preload links and script src values are kept, in document
// order. Query and fragment are dropped, the second /assets/main.js is not listed again, and icon
// links, images, script text, comments, other hosts, data URLs and empty src are all left out.
TEST(PageReferences, ScriptsStyleSheetsAndPreloadsOfTheOwnOriginInOrder) {
  const char* html = R"(<!doctype html><html><head>
    <LINK REL="Stylesheet" HREF="/assets/a.css">
    <link rel="icon" href="/favicon.png">
    <link rel='modulepreload' href='/assets/vendor.js?v=3#x'>
    <link href=/assets/font.woff2 rel="preload" as=font crossorigin>
    <script type="module" crossorigin src="/assets/main.js"></script>
    <script src="/assets/main.js"></script>
    <script>const fake = "<script src='/not-markup.js'>";</script>
    <!-- <script src="/commented.js"></script> -->
    <script src="https://cdn.example/x.js"></script>
    <script src="//cdn.example/y.js"></script>
    <script src="data:text/javascript,1"></script>
    <link rel="stylesheet" href="hostkit://localhost/other.css">
    <script src=""></script>
  </head><body><img src="/assets/hero.png"></body></html>)";
  EXPECT_EQ(page_references(html, "/index.html"),
            (Paths{"/assets/a.css", "/assets/vendor.js", "/assets/font.woff2", "/assets/main.js"}));
}

TEST(PageReferences, RelativeNamesAreTakenAgainstThePagesFolder) {
  struct Case {
    const char* reference;
    const char* path;
  };
  // Page folder is /docs/guide/, so "../app.js" gives /docs/app.js; extra ".." segments stop at
  // the root, and non-ASCII names pass through unchanged.
  const Case cases[] = {
      {"app.js", "/docs/guide/app.js"},
      {"./app.js", "/docs/guide/app.js"},
      {"../app.js", "/docs/app.js"},
      {"../../../../app.js", "/app.js"},  // never above the root
      {"a/./b/../c.js", "/docs/guide/a/c.js"},
      {"/abs/./x.js", "/abs/x.js"},
      {"草稿 1.js", "/docs/guide/草稿 1.js"},
  };
  for (const Case& c : cases) {
    const std::string html = std::string("<script src=\"") + c.reference + "\"></script>";
    EXPECT_EQ(page_references(html, "/docs/guide/page.html"), Paths{c.path}) << c.reference;
  }
}

TEST(PageReferences, BrokenMarkupEndsTheListWithoutHarm) {
  // A tag cut off inside an attribute, or a comment that never closes, ends the list; whatever
  // came before it stays.
  EXPECT_EQ(page_references("<script src=\"/a.js\"></script><script src=\"/b.js", "/index.html"),
            Paths{"/a.js"});
  EXPECT_EQ(page_references("<script src=\"/a.js\"><!-- <", "/index.html"), Paths{"/a.js"});
  EXPECT_EQ(page_references("<!-- never closed <script src=\"/a.js\">", "/index.html"), Paths{});
  EXPECT_EQ(page_references("", "/index.html"), Paths{});
  // A page that names very many files lists the first of them.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "<script src=\"/s" + std::to_string(i) + ".js\"></script>";
  // 1,000 scripts is well past the limit, so the result is exactly kMostPageReferences long.
  EXPECT_EQ(page_references(many, "/index.html").size(), hostkit::kMostPageReferences);
}

}  // namespace
