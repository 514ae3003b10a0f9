/*
 * Checks parse_updater_settings against JSON shaped like the plugins.updater configuration. It
 * covers the defaults it fills in, the camelCase and kebab-case spellings of its boolean keys, and
 * the error text it returns for settings that must stop start-up. Each error is compared exactly,
 * as kPrefix followed by one specific reason.
 */
#include <gtest/gtest.h>

#include "shell/plugins/updater/updater_settings.hpp"

namespace {

using hostkit::InstallMode;
using hostkit::parse_updater_settings;
using nlohmann::json;

// Every refusal message starts with this text, and each case below appends its reason to it.
constexpr char kPrefix[] =
    "Error deserializing 'plugins.updater' within your Hostkit configuration: ";

TEST(UpdaterSettings, ReadsTheShippedShapeWithDefaults) {
  auto settings = parse_updater_settings(json::parse(R"({
    "endpoints": ["https://updates.example.test/downloads/win/latest-beta.json"],
    "pubkey": "cHVia2V5",
    "windows": {"installMode": "passive"}
  })"));
  ASSERT_TRUE(settings) << settings.error_message();
  EXPECT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->pubkey, "cHVia2V5");
  EXPECT_EQ(settings->install_mode, InstallMode::kPassive);
  EXPECT_TRUE(settings->installer_args.empty());
  // A single assertion covers all five flags, which must each be false when the key is absent.
  EXPECT_FALSE(settings->require_signed_version || settings->allow_downgrades ||
               settings->dangerous_insecure_transport_protocol ||
               settings->dangerous_accept_invalid_certs ||
               settings->dangerous_accept_invalid_hostnames);
  EXPECT_TRUE(settings->test_only_extra_ca_file.empty());
}

TEST(UpdaterSettings, ReadsBooleansUnderBothSpellings) {
  // Both spellings of the key must set the same field.
  for (const char* key : {"requireSignedVersion", "require-signed-version"}) {
    auto s = parse_updater_settings({{"pubkey", "k"}, {key, true}});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->require_signed_version) << key;
  }
  // This mixes spellings in one object. Here the plain http endpoint is accepted only because
  // dangerous-insecure-transport-protocol is set, while the same endpoint without that flag is
  // refused in the next test.
  auto s = parse_updater_settings(
      {{"pubkey", "k"},
       {"allow-downgrades", true},
       {"dangerousAcceptInvalidCerts", true},
       {"dangerous-accept-invalid-hostnames", true},
       {"dangerous-insecure-transport-protocol", true},
       {"endpoints", {"http://plain.example.test/u.json"}},
       {"windows", {{"installMode", "quiet"}, {"installerArgs", {"/D=x"}}}}});
  ASSERT_TRUE(s) << s.error_message();
  EXPECT_TRUE(s->allow_downgrades && s->dangerous_accept_invalid_certs &&
              s->dangerous_accept_invalid_hostnames && s->dangerous_insecure_transport_protocol);
  EXPECT_EQ(s->install_mode, InstallMode::kQuiet);
  EXPECT_EQ(s->installer_args, std::vector<std::string>{"/D=x"});
}

TEST(UpdaterSettings, RefusesUnusableSettingsAtStartUp) {
  struct Case {
    const char* settings;
    std::string reason;
  };
  // The third case shows that every endpoint is checked: a valid https first endpoint does not
  // excuse a later ftp one.
  const Case cases[] = {
      {R"({"endpoints": ["https://u.example.test/x.json"]})", "missing field `pubkey`"},
      {R"({"pubkey": "k", "endpoints": ["http://u.example.test/x.json"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "endpoints": ["https://ok.example.test/", "ftp://u.example.test/x"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "windows": {"installMode": "loud"}})",
       "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey": "k", "allowDowngrades": "yes"})",
       "invalid type: string \"yes\", expected a boolean"},
  };
  // ASSERT_FALSE stops at the first case that parses. The message must then match the prefix plus
  // the reason character for character.
  for (const auto& c : cases) {
    auto s = parse_updater_settings(json::parse(c.settings));
    ASSERT_FALSE(s) << c.settings;
    EXPECT_EQ(s.error_message(), kPrefix + c.reason);
  }
}

}  // namespace
