/*
 * Tests the page permissions that build_page_permissions produces and the decisions
 * check_page_command makes from them. The built permissions are made once and shared by every test
 * through permissions(). From them the tests check three things: the command grants given to the
 * local "main" window, the single opener scope, and the sorted catalogue of permission entries.
 * check_page_command is then run on a table of identifier, origin and window cases against those
 * grants, and on hand-built grants that use denials, web-view patterns, remote rules and
 * controlled host commands.
 */
#include "manifest/page_command_grants.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace manifest {
namespace {

// The function-local static is built on the first call only, so a build failure is reported in
// whichever test runs first. EXPECT_TRUE is used because gtest's ASSERT_* macros need a
// void-returning function, and this lambda returns a value.
const PagePermissions& permissions() {
  static const PagePermissions built = [] {
    auto result = build_page_permissions();
    EXPECT_TRUE(result.ok()) << result.error_message();
    return std::move(result).value();
  }();
  return built;
}

TEST(PageCommandGrants, HoldsTheGrantedIdentifiersWithLocalMainRules) {
  const PageCommandGrants& grants = permissions().grants;
  // 111 is the sum of the per-group counts checked at the end of this test.
  ASSERT_EQ(grants.allowed_commands.size(), 111u);
  EXPECT_TRUE(grants.denied_commands.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  // With this flag false, commands without the "plugin:" prefix (the lx_* host commands) are not
  // checked against any grant; see the check cases below.
  EXPECT_FALSE(grants.app_commands_controlled);

  std::map<std::string, size_t> per_group;
  std::string previous;
  for (const auto& [identifier, rules] : grants.allowed_commands) {
    // previous starts empty, so the first identifier only has to be non-empty. The comparison is
    // strict, so a repeated identifier would also fail.
    EXPECT_LT(previous, identifier);  // ascending byte order
    previous = identifier;
    ASSERT_EQ(identifier.rfind("plugin:", 0), 0u) << identifier;
    const size_t bar = identifier.find('|');
    ASSERT_NE(bar, std::string::npos) << identifier;
    // 7 is the length of "plugin:". For "plugin:window|close", bar is 13 and substr(7, 6) gives
    // the group "window".
    ++per_group[identifier.substr(7, bar - 7)];

    // These two identifiers each carry two identical rules. Every other identifier carries exactly
    // one.
    const bool twice = identifier == "plugin:window|internal_toggle_maximize" ||
                       identifier == "plugin:window|is_maximized";
    ASSERT_EQ(rules.size(), twice ? 2u : 1u) << identifier;
    for (const GrantRule& rule : rules) {
      EXPECT_EQ(rule.origin, CallerOrigin::Local);
      ASSERT_EQ(rule.window_patterns.size(), 1u);
      // The window pattern's source text is exactly "main". Its match behaviour is tested
      // separately in the check cases ("mainx" and "" are refused).
      EXPECT_EQ(rule.window_patterns[0].text(), "main");
      EXPECT_TRUE(rule.webview_patterns.empty());
      EXPECT_FALSE(rule.scope_id.has_value());
    }
  }
  // The counts sum to 111, the size asserted above, so every granted identifier belongs to one of
  // these thirteen groups.
  const std::map<std::string, size_t> expected = {
      {"app", 8},     {"deep-link", 1}, {"event", 4},   {"image", 5},     {"menu", 22},
      {"opener", 2},  {"path", 9},      {"process", 1}, {"resources", 1}, {"tray", 16},
      {"updater", 4}, {"webview", 4},   {"window", 34}};
  EXPECT_EQ(per_group, expected);
}

TEST(PageCommandGrants, OpenerScopeAllowList) {
  const auto& scopes = permissions().grants.plugin_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  const Scope& opener = scopes.at("opener");
  // Comparing as JSON checks both the content and the order of the allow list, because JSON arrays
  // compare element by element.
  EXPECT_EQ(nlohmann::json(opener.allow),
            nlohmann::json::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_TRUE(opener.deny.empty());
}

// window is passed as both the window label and the web-view label when the input is built.
struct CommandCase {
  const char* command;
  CallerOrigin origin;
  const char* window;
  bool allowed;
};

// Short aliases keep each table row on one line.
constexpr auto L = CallerOrigin::Local;
constexpr auto R = CallerOrigin::Remote;

TEST(CheckPageCommand, DecidesByIdentifierOriginAndWindow) {
  const CommandCase cases[] = {
      // The page's own title bar.
      {"plugin:window|minimize", L, "main", true},
      {"plugin:window|toggle_maximize", L, "main", true},
      {"plugin:window|close", L, "main", true},
      {"plugin:window|start_dragging", L, "main", true},
      {"plugin:window|internal_toggle_maximize", L, "main", true},
      {"plugin:window|is_maximized", L, "main", true},  // two identical rules
      {"plugin:window|set_theme", L, "main", true},
      // Identifiers compare byte for byte.
      {"plugin:window|Minimize", L, "main", false},
      {"plugin:Window|minimize", L, "main", false},
      {"plugin:window|minimize ", L, "main", false},
      // No geometry, visibility or focus changes from the page.
      {"plugin:window|set_size", L, "main", false},
      {"plugin:window|show", L, "main", false},
      {"plugin:window|set_focus", L, "main", false},
      {"plugin:window|set_decorations", L, "main", false},
      {"plugin:window|create", L, "main", false},
      {"plugin:process|restart", L, "main", true},
      {"plugin:process|exit", L, "main", false},
      {"plugin:dialog|message", L, "main", false},
      {"plugin:dialog|save", L, "main", false},
      {"plugin:fs|write_file", L, "main", false},
      {"plugin:opener|open_url", L, "main", true},
      {"plugin:opener|open_path", L, "main", false},
      {"plugin:deep-link|get_current", L, "main", true},
      {"plugin:deep-link|register", L, "main", false},
      {"plugin:app|version", L, "main", true},
      {"plugin:app|app_show", L, "main", false},
      {"plugin:updater|download_and_install", L, "main", true},
      {"plugin:resources|close", L, "main", true},
      // Granted although no tray group answers them later.
      {"plugin:tray|new", L, "main", true},
      {"plugin:tray|set_tooltip", L, "main", true},
      // Other windows hold no grant.
      {"plugin:window|minimize", L, "other", false},
      {"plugin:window|minimize", L, "mainx", false},
      {"plugin:window|minimize", L, "", false},
      // A remote page holds no grant at all, not even for the host's commands.
      {"plugin:window|minimize", R, "main", false},
      {"plugin:window|is_maximized", R, "main", false},
      {"plugin:app|version", R, "main", false},
      {"lx_save_file", R, "main", false},
      {"lx_set_background", R, "main", false},
      // The host's own commands are not under control for the local page.
      {"lx_save_file", L, "main", true},
      {"lx_set_background", L, "main", true},
      {"lx_unknown", L, "other", true},
      // The channel command is exempt from the check.
      {"plugin:__HOSTKIT_CHANNEL__|fetch", L, "main", true},
      {"plugin:__HOSTKIT_CHANNEL__|fetch", R, "elsewhere", true},
  };
  for (const CommandCase& c : cases) {
    // The fields are command, origin, window, web view and URL. The URL is the same for every
    // case, and no built grant has a remote rule, so every remote case except the channel command
    // must be refused.
    CommandCheckInput input{c.command, c.origin, c.window, c.window, "https://remote.example/"};
    const CommandCheck check = check_page_command(permissions(), input);
    EXPECT_EQ(check.allowed, c.allowed)
        << c.command << " from " << (c.origin == L ? "local" : "remote") << " " << c.window;
    if (c.allowed) {
      EXPECT_TRUE(check.refusal.empty());
    } else {
      // A refusal carries this exact text, built from the command identifier as given. An allowed
      // check carries an empty refusal.
      EXPECT_EQ(check.refusal, std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

// granted_by holds the rules that allowed the command. is_maximized yields its two rules and
// minimize its one. lx_save_file passes without any rule because host commands are not controlled
// here, so the list is empty.
TEST(CheckPageCommand, HandsTheAllowingRulesOn) {
  CommandCheckInput input{"plugin:window|is_maximized", L, "main", "main", ""};
  EXPECT_EQ(check_page_command(permissions(), input).granted_by.size(), 2u);
  input.command = "plugin:window|minimize";
  EXPECT_EQ(check_page_command(permissions(), input).granted_by.size(), 1u);
  input.command = "lx_save_file";
  EXPECT_TRUE(check_page_command(permissions(), input).granted_by.empty());
}

// Hand-built grants: denial wins, web-view patterns, remote rules, and the
// application's own commands put under control.
TEST(CheckPageCommand, RulesOfOtherKinds) {
  // Each pattern used here is well formed, so the compiled value is taken without checking it.
  auto pattern = [](const char* text) { return *WildcardPattern::compile(text); };
  PagePermissions custom;
  // any_window keeps GrantRule's default origin. The local cases below rely on that default
  // admitting a local caller.
  GrantRule any_window;
  any_window.window_patterns = {pattern("*")};
  GrantRule webview_only;
  // This rule has no window patterns. It matches on the web-view label alone, while the window
  // label stays "main" in every case.
  webview_only.webview_patterns = {pattern("panel-[0-9]")};
  GrantRule remote;
  remote.origin = R;
  remote.remote_url_pattern = "https://trusted.example/*";
  remote.window_patterns = {pattern("main")};

  auto& allowed = custom.grants.allowed_commands;
  allowed["plugin:window|close"] = {any_window};
  allowed["plugin:window|hide"] = {any_window};
  allowed["plugin:webview|print"] = {webview_only};
  allowed["plugin:app|version"] = {remote};
  allowed["lx_save_file"] = {any_window};
  // hide is both granted and denied by the same rule, and the case table expects it refused, so a
  // denial outweighs a grant.
  custom.grants.denied_commands["plugin:window|hide"] = {any_window};
  // Once host commands are controlled, lx_save_file needs its grant and the ungranted
  // lx_set_background is refused.
  custom.grants.app_commands_controlled = true;

  struct Case {
    const char* command;
    CallerOrigin origin;
    const char* webview;
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|close", L, "w", "", true},
      {"plugin:window|hide", L, "w", "", false},  // denied first
      {"plugin:webview|print", L, "panel-3", "", true},
      {"plugin:webview|print", L, "panel-x", "", false},
      {"plugin:app|version", R, "main", "https://trusted.example/a", true},
      {"plugin:app|version", R, "main", "https://evil.example/a", false},
      {"plugin:app|version", L, "main", "", false},
      {"lx_save_file", L, "main", "", true},
      {"lx_set_background", L, "main", "", false},  // controlled, not granted
  };
  for (const Case& c : cases) {
    // The window label is always "main" here, so only the web view, origin and URL vary across
    // cases.
    CommandCheckInput input{c.command, c.origin, "main", c.webview, c.url};
    EXPECT_EQ(check_page_command(custom, input).allowed, c.allowed) << c.command << " " << c.url;
  }
}

TEST(PermissionCatalogue, EntriesAndCounts) {
  const auto& catalogue = permissions().catalogue;
  const struct {
    const char* key;
    size_t permissions, sets, defaults;
  } expected[] = {
      {"core", 0, 0, 9},           {"core:app", 36, 0, 8},    {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22},  {"core:path", 18, 0, 9},
      {"core:resources", 2, 0, 1}, {"core:tray", 32, 0, 16},  {"core:webview", 36, 0, 4},
      {"core:window", 158, 0, 28}, {"deep-link", 8, 0, 1},    {"dialog", 10, 0, 3},
      {"fs", 136, 155, 3},         {"opener", 7, 0, 3},       {"process", 4, 0, 2},
      {"updater", 8, 0, 4},        {"window-state", 6, 0, 3},
  };
  // The catalogue must hold exactly these seventeen entries in this order. The loop compares them
  // by index.
  ASSERT_EQ(catalogue.size(), std::size(expected));
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const auto& entry = catalogue[i];
    EXPECT_EQ(entry.key, expected[i].key);
    EXPECT_EQ(entry.permissions, expected[i].permissions) << entry.key;
    EXPECT_EQ(entry.permission_sets, expected[i].sets) << entry.key;
    EXPECT_EQ(entry.default_set_size, expected[i].defaults) << entry.key;
    // default_set may be left empty while default_set_size is still given. The list's length is
    // checked only when the list is present.
    if (!entry.default_set.empty()) {
      EXPECT_EQ(entry.default_set.size(), entry.default_set_size) << entry.key;
    }
    if (i > 0) {
      // Keys are strictly ascending. "core" sorts before "core:app" because it is a prefix of it.
      EXPECT_LT(catalogue[i - 1].key, entry.key);
    }
  }
  const size_t total = std::accumulate(
      catalogue.begin(), catalogue.end(), size_t{0},
      [](size_t sum, const PermissionCatalogueEntry& e) { return sum + e.permissions; });
  // 523 is the sum of the permissions column in the table above.
  EXPECT_EQ(total, 523u);

  // The window default set names its commands the catalogue way.
  const auto& window = catalogue[9].default_set;
  // Index 9 is "core:window" in the table order. Default-set entries use the hyphenated "allow-…"
  // form. allow-close is not in this set, even though the check cases grant plugin:window|close to
  // the page.
  EXPECT_NE(std::find(window.begin(), window.end(), "allow-internal-toggle-maximize"),
            window.end());
  EXPECT_EQ(std::find(window.begin(), window.end(), "allow-close"), window.end());
}

}  // namespace
}  // namespace manifest
