/*
 * Checks the fixed settings that build_app_config returns: identity strings, paths, the icon list,
 * the single window entry, the content-security-policy table and its rendered text, which
 * directives may be extended, and the plugin settings. Each test builds a fresh config, so no test
 * depends on another. The last test unpacks the updater's public key twice with base64_decode:
 * first into a two-line text, then the key line into raw bytes. It then checks that the comment
 * line ends with the id read from those bytes.
 */
#include "manifest/app_config.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

namespace manifest {
namespace {

// Decodes standard base64 through OpenSSL's EVP_DecodeBlock, which counts each '=' as a zero byte,
// so the padding is cut off afterwards. Example: "TWE=" gives n = 3 and padding 1, so the result
// has 2 bytes.
std::string base64_decode(const std::string& text) {
  // Room for 3 bytes per 4 characters, the most the decoder writes.
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  // A negative count means the text was rejected; the empty result then fails the caller's size
  // checks.
  if (n < 0) return {};
  size_t padding = 0;
  // Counts '=' from the end, stopping at the first other character or at the start.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

TEST(AppConfig, IdentityAndLocations) {
  const AppConfig config = build_app_config();
  // Compared byte for byte; the size check pins the byte length, not the character count.
  EXPECT_EQ(config.productName, "\xE5\xB2\x9A\xE8\x88\x9F\xE5\x88\x86\xE9\x95\x9C");
  EXPECT_EQ(config.productName.size(), 12u);
  EXPECT_EQ(config.binaryName, "Lorivex");
  EXPECT_EQ(config.version, "0.3.1-beta");
  EXPECT_EQ(config.identifier, "film.lorivex.desktop");
  EXPECT_EQ(config.identifier.size(), 20u);
  EXPECT_EQ(config.devUrl, "http://localhost:5174/");
  EXPECT_EQ(config.frontendDir, "../../web/dist-desktop");
  // Vector equality, so the order of the icons matters as well as their names.
  EXPECT_EQ(config.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns",
                                                          "icons/icon.ico"}));
  EXPECT_FALSE(config.freezePrototype);
  ASSERT_EQ(config.windowConfigs.size(), 1u);
  EXPECT_EQ(config.windowConfigs[0].label, "main");
  // The window title must follow the product name, not a text of its own.
  EXPECT_EQ(config.windowConfigs[0].title, config.productName);
}

TEST(AppConfig, ContentSecurityPolicyDirectives) {
  const AppConfig config = build_app_config();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"base-uri", "'self'"},
      {"connect-src", "'self' ipc: http://ipc.localhost https: wss: data: blob:"},
      {"default-src", "'self'"},
      {"font-src", "'self' data: https://fonts.gstatic.com"},
      {"form-action", "'self'"},
      {"frame-src", "https:"},
      {"img-src", "'self' data: blob: https:"},
      {"media-src", "'self' data: blob: https:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval' https://webapi.amap.com https://*.amap.com"},
      {"style-src", "'self' 'unsafe-inline' https://fonts.googleapis.com https://*.amap.com"},
      {"worker-src", "'self' blob:"},
  };
  // Same directives, same texts, in the stored order.
  EXPECT_EQ(
      (std::vector<std::pair<std::string, std::string>>(config.csp.begin(), config.csp.end())),
      expected);
  // The search includes the leading quote, so "'wasm-unsafe-eval'" does not match: there a '-'
  // precedes "unsafe-eval'".
  EXPECT_EQ(config.csp.at("script-src").find("'unsafe-eval'"), std::string::npos);

  // Rendering gives "name value" pairs joined by "; ", with nothing before the first pair or after
  // the last; an empty table renders as "".
  std::string policy = render_csp_policy(config.csp);
  // rfind with position 0 returning 0 is a starts-with test.
  EXPECT_EQ(policy.rfind("base-uri 'self'; connect-src 'self' ipc: ", 0), 0u) << policy;
  EXPECT_NE(policy.find("; object-src 'none'; script-src "), std::string::npos);
  EXPECT_TRUE(policy.ends_with("; worker-src 'self' blob:")) << policy;
  EXPECT_EQ(render_csp_policy({}), "");
}

TEST(AppConfig, WhichDirectivesTheShellMayExtend) {
  // The program's own setting: script-src takes the page's hashes, style-src
  // is sent as stored (a hash there would switch off 'unsafe-inline').
  const AppConfig config = build_app_config();
  // std::get throws if the setting holds the bool alternative, which fails the test.
  EXPECT_EQ(std::get<std::vector<std::string>>(config.cspUnmodifiedDirectives),
            std::vector<std::string>{"style-src"});

  // The setting is either a list of directive names left untouched or a bool: true protects every
  // directive, false none, and an empty list allows all.
  struct Case {
    CspUnmodifiedDirectives setting;
    const char* directive;
    bool may_modify;
  };
  const Case cases[] = {
      {std::vector<std::string>{"style-src"}, "script-src", true},
      {std::vector<std::string>{"style-src"}, "style-src", false},
      {std::vector<std::string>{}, "style-src", true},
      {std::vector<std::string>{"script-src", "style-src"}, "script-src", false},
      {true, "script-src", false},
      {true, "style-src", false},
      {false, "script-src", true},
      {false, "style-src", true},
  };
  for (const Case& c : cases) {
    // Only this one field is set, so the answer comes from the setting alone.
    AppConfig probe;
    probe.cspUnmodifiedDirectives = c.setting;
    // index() in the message shows which alternative the failing setting held.
    EXPECT_EQ(probe.may_modify_csp_directive(c.directive), c.may_modify)
        << c.directive << " with setting index " << c.setting.index();
  }
}

TEST(AppConfig, PluginSettings) {
  const AppConfig config = build_app_config();
  // Exactly two plugins; a third would fail here before its settings are read.
  ASSERT_EQ(config.plugins.size(), 2u);
  EXPECT_EQ(config.plugins.at("deep-link"),
            nlohmann::json::parse(R"({"desktop":{"schemes":["lorivex"]}})"));

  const nlohmann::json& updater = config.plugins.at("updater");
  ASSERT_TRUE(updater.is_object());
  EXPECT_EQ(updater.size(), 3u);
  // The endpoint list must hold exactly one URL; the length check also catches stray characters.
  const std::string endpoint = updater.at("endpoints").at(0);
  EXPECT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_EQ(endpoint, "https://lorivex.film/downloads/win/latest-beta.json");
  EXPECT_EQ(endpoint.size(), 51u);
  EXPECT_EQ(updater.at("windows"), nlohmann::json::parse(R"({"installMode":"passive"})"));
}

TEST(AppConfig, UpdaterKeyIsAMinisignPublicKeyFile) {
  // 152 base64 characters with no padding decode to 152 / 4 * 3 = 114 bytes, the size checked
  // next.
  const std::string pubkey = build_app_config().plugins.at("updater").at("pubkey");
  ASSERT_EQ(pubkey.size(), 152u);

  const std::string file = base64_decode(pubkey);
  ASSERT_EQ(file.size(), 114u);
  // The decoded text is two lines, each ending in '\n': a comment, then the key.
  const size_t first_end = file.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  ASSERT_EQ(file.back(), '\n');
  const std::string comment = file.substr(0, first_end);
  // Skips the first newline and leaves out the final '\n': the length is size − first_end − 2.
  const std::string key_line = file.substr(first_end + 1, file.size() - first_end - 2);
  EXPECT_EQ(comment.rfind("untrusted comment: ", 0), 0u) << comment;

  // The key line decodes to 42 bytes. The first two must be "Ed", and the next eight form the id.
  const std::string key = base64_decode(key_line);
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  // The comment names the key id: bytes 2..9, little-endian, in upper-case hex.
  char id[17];
  // For i = 0 it prints key[9] and for i = 7 it prints key[2], so the number stored little-endian
  // is written from its high byte down. Each snprintf call writes two digits and a terminator, and
  // the next call writes over that terminator.
  for (int i = 0; i < 8; ++i) {
    std::snprintf(id + 2 * i, 3, "%02X", static_cast<unsigned char>(key[9 - i]));
  }
  // The id must be exactly the last 16 characters of the comment.
  EXPECT_EQ(comment.substr(comment.size() - 16), std::string(id, 16));
}

}  // namespace
}  // namespace manifest
