/*
 * Tests how embedded assets are served: which table entry a request path resolves to, and the
 * content type taken from the extension, then the leading bytes, then a fallback. It also checks
 * the Content-Security-Policy that pages get, with their script digests added. Most cases use a
 * fixture table whose files also lie on disk, so each served body is compared with the real file.
 * The last test runs the program's own entry pages against the files under FRONTEND_DIR.
 */
#include "shell/asset_protocol.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "tests/assets/fixture_table.hpp"
#include "tests/assets/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using manifest::fixture_asset_table;

// Folder whose files mirror the fixture table; a table path without its leading slash is relative
// to it.
const fs::path kFixture = ASSET_FIXTURE_DIR;

// The same twelve directives every time; tests differ only in which directives are marked
// unmodified.
manifest::AppConfig policy_config(manifest::CspUnmodifiedDirectives unmodified) {
  manifest::AppConfig c;
  c.csp = {
      {"base-uri", "'self'"},
      {"connect-src", "'self' ipc: http://ipc.localhost https: wss: data: blob:"},
      {"default-src", "'self'"},
      {"font-src", "'self' data: https://fonts.example.net"},
      {"form-action", "'self'"},
      {"frame-src", "https:"},
      {"img-src", "'self' data: blob: https:"},
      {"media-src", "'self' data: blob: https:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval' https://maps.example.com https://*.example.com"},
      {"style-src", "'self' 'unsafe-inline' https://fonts.example.org https://*.example.com"},
      {"worker-src", "'self' blob:"},
  };
  c.cspUnmodifiedDirectives = std::move(unmodified);
  return c;
}

// style-src is marked unmodified, so the tests expect script-src to be the only directive that
// changes.
const manifest::AppConfig kConfig = policy_config(std::vector<std::string>{"style-src"});

// Splits on ';', skips leading spaces and maps each directive name to the text after its first
// space. " img-src 'self' data:" gives img-src with "'self' data:". A directive with no sources
// maps to "", and a repeated one keeps its last sources.
std::map<std::string, std::string> parse_policy(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::istringstream in(policy);
  std::string directive;
  while (std::getline(in, directive, ';')) {
    size_t start = directive.find_first_not_of(' ');
    size_t space = directive.find(' ', start);
    out[directive.substr(start, space - start)] =
        space == std::string::npos ? "" : directive.substr(space + 1);
  }
  return out;
}

std::string header(const hostkit::AssetResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "<none>";
}

TEST(AssetProtocol, RequestsResolveWithFallbacksAndTypes) {
  struct Case {
    const char* url_path;
    const char* served;
    const char* content_type;
  };
  // Every case expects status 200. Misses, wrong letter case and client routes land on
  // /index.html. A name without an extension also finds name.html. A trailing slash is dropped,
  // backslashes become slashes, and percent escapes decode in either letter case, %2F included.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/admin", "/admin.html", "text/html"},  // no extension: HTML by the served bytes
      {"/admin/", "/admin.html", "text/html"},
      {"/s/Zq81-token", "/index.html", "text/html"},  // a client route of the page
      {"/assets/app-Xy12.js/", "/assets/app-Xy12.js", "text/javascript"},
      {"/Index.html", "/index.html", "text/html"},                // letter case matters
      {"/ASSETS/app-Xy12.js", "/index.html", "text/javascript"},  // type of the requested name
      {"/assets\\app-Xy12.js", "/assets/app-Xy12.js", "text/javascript"},
      {"/docs\\big.txt/", "/docs/big.txt", "text/plain"},
      {"/docs/%E8%8D%89%E7%A8%BF%201.txt", "/docs/草稿 1.txt", "text/plain"},
      {"/docs/%e8%8d%89%e7%a8%bf%201.txt", "/docs/草稿 1.txt", "text/plain"},
      {"/assets%2Fapp-Xy12.js", "/assets/app-Xy12.js", "text/javascript"},
      {"/assets/looks-like-png.js", "/assets/looks-like-png.js", "text/javascript"},
      {"/logo.png", "/logo.png", "image/png"},
      {"/noise.bin", "/noise.bin", "application/octet-stream"},
      {"/README", "/README", "application/octet-stream"},
      // The last "." of the path is in the folder name: an unknown extension.
      {"/.well-known/apple-app-site-association", "/.well-known/apple-app-site-association",
       "text/html"},
      {"/notes.unknownext", "/notes.unknownext", "text/html"},
      {"/missing.png", "/index.html", "text/html"},  // PNG by name, HTML by its bytes
  };
  for (const Case& c : cases) {
    auto r = hostkit::serve_embedded_asset(fixture_asset_table(), kConfig, c.url_path);
    ASSERT_TRUE(r.ok()) << c.url_path;
    EXPECT_EQ(r->status, 200) << c.url_path;
    EXPECT_EQ(r->table_path, c.served) << c.url_path;
    EXPECT_EQ(r->content_type, c.content_type) << c.url_path;
    // substr(1) drops the leading slash so the path joins under kFixture; for a fallback this
    // reads index.html, the file actually served.
    std::string file = test_files::read_file(kFixture / (r->table_path.substr(1)));
    EXPECT_EQ(std::string(r->body.begin(), r->body.end()), file) << c.url_path;
  }
}

// asset_table_path only builds the lookup key. "" and "/" become /index.html, while "//" just
// loses one trailing slash and stays "/". Escapes that decode to bad UTF-8 become replacement
// characters, and a "%" without two hex digits stays literal.
TEST(AssetProtocol, TablePathNormalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"//", "/"},
      {"/a/b/", "/a/b"},
      {"/a\\b\\c", "/a/b/c"},
      {"/a%20b", "/a b"},
      {"/a%FFb",
       "/a\xEF\xBF\xBD"
       "b"},                         // invalid UTF-8 replaced
      {"/%E8%8D", "/\xEF\xBF\xBD"},  // a cut-off sequence is one replacement
      {"/100%", "/100%"},            // a lone "%" stays
      {"/%zz", "/%zz"},
      {"/%5C..%5Cx", "//../x"},  // only a lookup key: no folder is ever walked
  };
  for (auto [in, out] : cases) EXPECT_EQ(hostkit::asset_table_path(in), out) << in;
}

// A known extension wins over the bytes in any letter case: /a.JS holding the png bytes is
// JavaScript and /a.txt holding HTML is plain text. A missing or unlisted extension leaves it to
// the bytes. Bytes that match nothing give octet-stream for .bin or no extension and HTML
// otherwise, so .png is not trusted by name.
TEST(AssetProtocol, ContentTypeByExtensionThenSignatureThenFallback) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
  const std::vector<uint8_t> pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '7'};
  const std::vector<uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  const std::vector<uint8_t> woff2 = {'w', 'O', 'F', '2', 0, 1};
  const std::vector<uint8_t> text = {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'};
  const std::string html_text = "  \n<!DOCTYPE html><html>";
  const std::vector<uint8_t> html(html_text.begin(), html_text.end());
  struct Case {
    const char* path;
    const std::vector<uint8_t>& bytes;
    const char* type;
  };
  const Case cases[] = {
      {"/a.JS", png, "text/javascript"},
      {"/a.mjs", text, "text/javascript"},
      {"/a.less", text, "text/css"},
      {"/a.csv", text, "text/csv"},
      {"/a.json", text, "application/json"},
      {"/a.jsonld", text, "application/ld+json"},
      {"/a.svg", text, "image/svg+xml"},
      {"/a.txt", html, "text/plain"},
      {"/a.HTML", png, "text/html"},
      {"/a.dat", gif, "image/gif"},
      {"/a", pdf, "application/pdf"},
      {"/a.img", webp, "image/webp"},
      {"/a.font", woff2, "font/woff2"},
      {"/a.ico", text, "image/vnd.microsoft.icon"},
      {"/a.mp4", text, "video/mp4"},
      {"/a.rtf", text, "application/rtf"},
      {"/a.bin", text, "application/octet-stream"},
      {"/a", text, "application/octet-stream"},
      {"/a", html, "text/html"},
      {"/a.weird", text, "text/html"},
      {"/a.png", text, "text/html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hostkit::asset_content_type(c.path, c.bytes), c.type) << c.path;
  }
}

// script-src must equal its stored sources followed by the page's digests from script_digests, in
// that order and space-separated; every other directive must come back unchanged.
TEST(AssetProtocol, PagesCarryThePolicyWithTheirScriptDigests) {
  const auto stored = kConfig.csp;
  struct Case {
    const char* url_path;
    const char* page;
  };
  // /s/abc falls back to /index.html, so it must carry the digests of index.html.
  for (const Case& c :
       {Case{"/", "/index.html"}, Case{"/s/abc", "/index.html"}, Case{"/admin", "/admin.html"}}) {
    auto r = hostkit::serve_embedded_asset(fixture_asset_table(), kConfig, c.url_path);
    ASSERT_TRUE(r.ok());
    auto policy = parse_policy(header(*r, "Content-Security-Policy"));
    // The same directive count shows the policy neither adds nor drops a directive.
    ASSERT_EQ(policy.size(), stored.size()) << c.url_path;
    std::string expected_scripts = stored.at("script-src");
    for (const auto& d : manifest::script_digests(fixture_asset_table(), c.page)) {
      expected_scripts += " " + std::string(d.text);
    }
    for (const auto& [name, sources] : stored) {
      EXPECT_EQ(policy[name], name == "script-src" ? expected_scripts : sources)
          << c.url_path << " " << name;
    }
  }

  // The inline theme script of the page is allowed by its own hash.
  auto index = hostkit::serve_embedded_asset(fixture_asset_table(), kConfig, "/");
  // Hashes the page's inline script separately with OpenSSL, cross-checking the digests from
  // script_digests.
  std::string inline_digest =
      asset_test::openssl_csp_digest(R"(document.documentElement.dataset.theme = "system";)");
  EXPECT_NE(
      parse_policy(header(*index, "Content-Security-Policy"))["script-src"].find(inline_digest),
      std::string::npos);
}

TEST(AssetProtocol, PolicyLeftAloneWhereTheConfigurationForbidsChanges) {
  // Marking every directive unmodified, or listing script-src, must leave the header equal to the
  // stored policy, with no digests added.
  for (const auto& unmodified :
       {manifest::CspUnmodifiedDirectives{true},
        manifest::CspUnmodifiedDirectives{std::vector<std::string>{"script-src", "style-src"}}}) {
    auto config = policy_config(unmodified);
    auto r = hostkit::serve_embedded_asset(fixture_asset_table(), config, "/index.html");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(parse_policy(header(*r, "Content-Security-Policy")),
              (std::map<std::string, std::string>(config.csp.begin(), config.csp.end())));
  }
}

// Files that are not pages get no headers at all.
TEST(AssetProtocol, OnlyPagesGetAPolicy) {
  for (const char* path : {"/assets/app-Xy12.js", "/logo.png", "/README"}) {
    auto r = hostkit::serve_embedded_asset(fixture_asset_table(), kConfig, path);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->headers.empty()) << path;
  }
  // A default-built AppConfig: even the index page comes back without headers.
  manifest::AppConfig no_policy;
  auto r = hostkit::serve_embedded_asset(fixture_asset_table(), no_policy, "/");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->headers.empty());
}

// A file whose bytes cannot be decoded is treated as missing, so the request falls back to
// /index.html.
TEST(AssetProtocol, UndecodableFileFallsBackLikeAMissingOne) {
  asset_test::EditableTable edited(fixture_asset_table());
  edited.replace_data("/assets/app-Xy12.js", {1, 2, 3, 4, 5});
  auto r = hostkit::serve_embedded_asset(edited.table, kConfig, "/assets/app-Xy12.js");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->table_path, "/index.html");

  // Once /index.html is broken too, a miss has nowhere left to fall back to and the call fails.
  edited.replace_data("/index.html", {9, 9, 9});
  auto failed = hostkit::serve_embedded_asset(edited.table, kConfig, "/nowhere");
  EXPECT_FALSE(failed.ok());
}

// The program's own entry pages as the web view gets them.
TEST(ProgramAssets, EntryPagesAreServedWithTheirThemeScriptsAllowed) {
  const fs::path frontend = FRONTEND_DIR;
  // The non-greedy match takes the first <script> without attributes; its text must be allowed by
  // a digest in script-src.
  const std::regex inline_script(R"(<script>([\s\S]*?)</script>)");
  struct Case {
    const char* url_path;
    const char* file;
  };
  for (const Case& c : {Case{"/", "index.html"}, Case{"/admin", "admin.html"}}) {
    auto r = hostkit::serve_embedded_asset(manifest::program_asset_table(), kConfig, c.url_path);
    ASSERT_TRUE(r.ok()) << c.url_path;
    EXPECT_EQ(r->content_type, "text/html");
    const std::string page = test_files::read_file(frontend / c.file);
    EXPECT_EQ(std::string(r->body.begin(), r->body.end()), page);
    EXPECT_NE(page.find("lang=\"zh-CN\""), std::string::npos);
    EXPECT_NE(page.find("<title>岚舟分镜"), std::string::npos);
    EXPECT_NE(page.find("lorivex.theme"), std::string::npos);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, inline_script)) << c.file;
    std::string script_src = parse_policy(header(*r, "Content-Security-Policy"))["script-src"];
    EXPECT_NE(script_src.find(asset_test::openssl_csp_digest(m[1].str())), std::string::npos)
        << c.file;
    // style-src was marked unmodified, so it must match the configured sources exactly.
    EXPECT_EQ(parse_policy(header(*r, "Content-Security-Policy"))["style-src"],
              kConfig.csp.at("style-src"));
  }
}

}  // namespace
