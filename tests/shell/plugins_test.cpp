// The opener's URL scope and the dialog plugin's message arguments.

#include <gtest/gtest.h>

#include "shell/plugins/dialog/message_args.hpp"
#include "shell/plugins/opener/opener_scope.hpp"
#include "tests/shell/answer.hpp"

namespace {

TEST(OpenerScope, TheProgramsGrantsAllowMailPhoneAndWebAddressesOnly) {
  // The scope comes from the program's built permissions. Scheme case is matched exactly, so
  // capital HTTPS and an https: without slashes are refused, as is the empty string.
  const auto permissions = manifest::build_page_permissions();
  ASSERT_TRUE(permissions.ok()) << permissions.error_message();
  const manifest::Scope& scope = permissions->grants.plugin_scopes.at("opener");
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://lorivex.film/help/start?lang=zh&x=1#top", true},
      {"https://example.com", true},
      {"http://example.com/a/b", true},
      {"mailto:support@lorivex.film?subject=Hi", true},
      {"tel:+86-10-1234-5678", true},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"blob:https://example.com/1b4c", false},
      {"ftp://example.com/", false},
      {"HTTPS://example.com/", false},
      {"https:example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostkit::url_allowed(scope, c.url), c.allowed) << c.url;
  }

  // A deny entry overrides the allow list only for URLs it matches. An empty Scope allows nothing
  // at all.
  manifest::Scope with_deny = scope;
  with_deny.deny.push_back({{"url", "https://blocked.example/*"}});
  EXPECT_FALSE(hostkit::url_allowed(with_deny, "https://blocked.example/x"));
  EXPECT_TRUE(hostkit::url_allowed(with_deny, "https://fine.example/x"));
  EXPECT_FALSE(hostkit::url_allowed(manifest::Scope{}, "https://fine.example/x"));
}

manifest::Scope program_scope() {
  manifest::Scope scope;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"})
    scope.allow.push_back({{"url", url}});
  return scope;
}

TEST(OpenerScope, OpensOnlyAllowedAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"https://lorivex.app/docs/a?b=1&c=%20#top", true},
      {"http://example.com", true},
      {"mailto:team@lorivex.app", true},
      {"tel:+8610123456", true},
      {"file:///etc/passwd", false},
      {"HTTPS://example.com", false},
      {"javascript:alert(1)", false},
      {"blob:hostkit://localhost/1", false},
      {"", false},
  };
  for (auto [url, allowed] : cases) {
    std::vector<std::string> opened;
    // The callback records what it is handed. Allowed URLs reach it unchanged; refused ones never
    // reach it, and the error text ends with the refused URL.
    auto status =
        hostkit::open_url_in_scope(program_scope(), url, [&](const std::string& u) -> util::Status {
          opened.push_back(u);
          return {};
        });
    EXPECT_EQ(status.ok(), allowed) << url;
    if (allowed) {
      EXPECT_EQ(opened, std::vector<std::string>{url});
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(status.error_message(), std::string("Not allowed to open url ") + url);
    }
  }
}

TEST(OpenerScope, DenialsWinAndOpenerFailuresPassThrough) {
  manifest::Scope scope = program_scope();
  scope.deny.push_back({{"url", "https://evil.example/*"}});
  EXPECT_FALSE(hostkit::url_allowed(scope, "https://evil.example/x"));
  EXPECT_TRUE(hostkit::url_allowed(scope, "https://good.example/x"));
  EXPECT_FALSE(hostkit::url_allowed(manifest::Scope{}, "https://good.example/x"));
  // Once the scope allows a URL, the opener's own error is returned unchanged rather than as a
  // scope refusal.
  auto status = hostkit::open_url_in_scope(
      scope, "https://good.example/",
      [](const std::string&) -> util::Status { return util::make_error("no handler"); });
  EXPECT_EQ(status.error_message(), "no handler");
}

util::Result<hostkit::MessageDialogRequest> read(const std::string& args) {
  // Resolves the request's responder with null before parsing, so these tests check only the value
  // read_message_args returns.
  auto request = test::make_request("plugin:dialog|message", test::json_body(args),
                                    std::make_shared<test::Answer>());
  request.responder.resolve(nullptr);
  return hostkit::read_message_args(request);
}

TEST(DialogMessage, Arguments) {
  using Preset = hostkit::MessageButtons::Preset;
  // Without buttons the preset is Ok and the owner label is main.
  auto alert = read(R"({"message":"Saved"})").value();
  EXPECT_EQ(alert.message, "Saved");
  EXPECT_EQ(alert.buttons.preset, Preset::Ok);
  EXPECT_EQ(alert.owner_window_label, "main");

  auto confirm = read(R"({"message":"Delete?","buttons":"OkCancel","kind":"warning"})").value();
  EXPECT_EQ(confirm.buttons.preset, Preset::OkCancel);
  EXPECT_EQ(confirm.kind, hostkit::MessageKind::Warning);

  // A buttons object gives the Custom preset, with labels in ok, cancel order.
  auto custom = read(R"({"message":"?","buttons":{"ok":"Keep","cancel":"Drop"}})").value();
  EXPECT_EQ(custom.buttons.preset, Preset::Custom);
  EXPECT_EQ(custom.buttons.labels, (std::vector<std::string>{"Keep", "Drop"}));

  // The outer text names the argument and the command around the inner missing-key text. An
  // unknown preset name such as Maybe is also an error.
  EXPECT_EQ(read(R"({})").error_message(),
            "invalid args `message` for command `message`: command message missing required key "
            "message");
  EXPECT_FALSE(read(R"({"message":"x","buttons":"Maybe"})").ok());
}

}  // namespace
