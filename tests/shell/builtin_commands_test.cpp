// The shell's built-in command groups against scripted windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "manifest/command_sets.hpp"
#include "shell/builtin/builtin_context.hpp"
#include "shell/builtin/path_commands.hpp"
#include "tests/shell/answer.hpp"
#include "tests/shell/fake_window.hpp"

namespace {

using test::Answer;

// Stands in for the shell around the built-in commands. It has two scripted windows, "main" and
// "second", fixed package and config values for the app commands, and lists that record scripts
// evaluated in pages, events sent to the host, and open resource ids.
class FakeContext : public hostkit::BuiltinContext {
 public:
  FakeContext() {
    package.name = "Lorivex";
    package.version = util::Semver::parse("0.3.1-beta").value();
    app_config.identifier = "app.lorivex.desktop";
    second->webview_->url_ = "https://example.com/";
  }
  std::shared_ptr<test::FakeWindow> main = std::make_shared<test::FakeWindow>("main");
  std::shared_ptr<test::FakeWindow> second = std::make_shared<test::FakeWindow>("second");
  manifest::PackageInfo package;
  manifest::AppConfig app_config;
  hostkit::PageEvents events;
  std::vector<std::pair<std::string, std::string>> evaluated;
  std::vector<std::pair<std::string, nlohmann::json>> host_events;
  // These are the resource ids that close_resource can still remove.
  std::vector<uint32_t> open_resources = {1, 2};

  // Any label other than the two windows gives nullptr, and the commands answer that as "window
  // not found".
  std::shared_ptr<hostkit::Window> window(const std::string& label) override {
    if (label == "main") return main;
    if (label == "second") return second;
    return nullptr;
  }
  std::vector<std::shared_ptr<hostkit::Window>> windows() override { return {main, second}; }
  const manifest::PackageInfo& package_info() const override { return package; }
  const manifest::AppConfig& config() const override { return app_config; }
  hostkit::PageEvents& page_events() override { return events; }
  void eval(const std::string& label, const std::string& script) override {
    evaluated.emplace_back(label, script);
  }
  void emit_to_host(const std::string& event, const nlohmann::json& payload) override {
    host_events.emplace_back(event, payload);
  }
  bool close_resource(const std::string&, uint32_t id) override {
    // std::erase returns how many entries it removed, so this is true only when the id was still
    // open.
    return std::erase(open_resources, id) > 0;
  }

  // Runs "plugin:<group>|<command>" from the page in `caller`.
  Answer run(const std::string& group, const std::string& command, const std::string& args = "{}",
             const std::string& caller = "main") {
    // The request lives in its own scope, so its responder is destroyed before the count is
    // checked. A handler that never answered is then answered once by the drop. A count other than
    // 1 means the command answered twice, or the group kept the request.
    auto answer = std::make_shared<Answer>();
    {
      auto request = test::make_request(command, test::json_body(args), answer, caller);
      handled = hostkit::handle_builtin_command(*this, group, command, request);
    }
    EXPECT_EQ(answer->count, 1) << group << "|" << command;
    return *answer;
  }
  // Holds what handle_builtin_command returned for the most recent run; false means the group was
  // declined.
  bool handled = false;
};

TEST(WindowCommands, Answers) {
  FakeContext app;
  // The expected values are the scripted state of the fake window "main".
  const std::pair<const char*, const char*> cases[] = {
      {"inner_size", R"({"width":1280,"height":800})"},
      {"outer_size", R"({"width":1282,"height":802})"},
      {"inner_position", R"({"x":101,"y":51})"},
      {"outer_position", R"({"x":100,"y":50})"},
      {"cursor_position", R"({"x":640,"y":20})"},
      {"scale_factor", "1.25"},
      {"title", R"("Lorivex")"},
      {"theme", R"("light")"},
      {"is_maximized", "false"},
      {"is_resizable", "true"},
      {"is_decorated", "false"},
      {"get_all_windows", R"(["main","second"])"},
      {"primary_monitor",
       R"({"name":"DP-1","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},"scaleFactor":1.0})"},
      {"current_monitor",
       R"({"name":"HDMI-1","position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},"scaleFactor":1.5})"},
  };
  for (auto [command, expected] : cases) {
    auto answer = app.run("window", command, R"({"label":"main"})");
    EXPECT_TRUE(answer.ok) << command << ": " << answer.value;
    EXPECT_EQ(answer.value, nlohmann::json::parse(expected)) << command;
  }
  EXPECT_EQ(app.run("window", "available_monitors").value.size(), 2u);
  // x 2000 lies within HDMI-1, which starts at x 1920 and is 2560 wide. x -5 lies left of every
  // monitor, so the answer is null.
  EXPECT_EQ(app.run("window", "monitor_from_point", R"({"x":2000,"y":10})").value["name"],
            "HDMI-1");
  EXPECT_TRUE(app.run("window", "monitor_from_point", R"({"x":-5,"y":10})").value.is_null());
  // Only commands that change a window record calls, so none of these reads may leave one.
  EXPECT_TRUE(app.main->calls.empty());  // reading changes nothing
}

TEST(WindowCommands, LabelNamesTheTarget) {
  FakeContext app;
  EXPECT_TRUE(app.run("window", "minimize", R"({"label":"second"})").ok);
  EXPECT_EQ(app.second->calls, std::vector<std::string>{"minimize"});
  EXPECT_TRUE(app.main->calls.empty());

  EXPECT_TRUE(app.run("window", "close").ok);  // no label: the caller's window
  EXPECT_EQ(app.main->calls, std::vector<std::string>{"close"});

  // An unknown label is answered as an error, and no window receives a call.
  auto missing = app.run("window", "close", R"({"label":"ghost"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "window not found: ghost");
}

TEST(WindowCommands, ToggleMaximizeAndDragging) {
  FakeContext app;
  // Both toggle commands reach the window's toggle_maximize.
  app.run("window", "toggle_maximize");
  app.run("window", "internal_toggle_maximize");
  app.run("window", "start_dragging");
  EXPECT_EQ(app.main->calls,
            (std::vector<std::string>{"toggle_maximize", "toggle_maximize", "start_dragging"}));
  // The internal toggle checks resizable first and answers null without calling the window.
  app.main->resizable = false;
  EXPECT_TRUE(app.run("window", "internal_toggle_maximize").value.is_null());
  EXPECT_EQ(app.main->calls.size(), 3u);  // a fixed-size window stays as it is
  // Commands named in failing make the fake window fail, and the failure text is passed to the
  // page as the answer.
  app.main->failing = {"start_dragging"};
  EXPECT_EQ(app.run("window", "start_dragging").value, "start_dragging failed");
}

TEST(WindowCommands, SetThemeValues) {
  FakeContext app;
  // "dark" and "light" map to themes, and null sets no theme (nullopt); each accepted value
  // reaches the window in order.
  EXPECT_TRUE(app.run("window", "set_theme", R"({"value":"dark"})").ok);
  EXPECT_TRUE(app.run("window", "set_theme", R"({"value":null})").ok);
  EXPECT_TRUE(app.run("window", "set_theme", R"({"value":"light"})").ok);
  EXPECT_EQ(app.main->themes, (std::vector<std::optional<hostkit::Theme>>{
                                  hostkit::Theme::Dark, std::nullopt, hostkit::Theme::Light}));
  // Names are case-sensitive, and refused values never reach the window, so the list still holds
  // three themes.
  EXPECT_FALSE(app.run("window", "set_theme", R"({"value":"Dark"})").ok);
  EXPECT_EQ(app.run("window", "set_theme", R"({"value":1})").value,
            "invalid args `value` for command `set_theme`: invalid type: integer `1`, expected a "
            "string");
  EXPECT_EQ(app.main->themes.size(), 3u);
}

TEST(WindowCommands, BackgroundColourForms) {
  // An array of three or four components, an object with an optional alpha, or a hex string of 6
  // or 8 digits is accepted, and a missing alpha becomes 255. For example, "#141414" gives 0x14 =
  // 20 for each channel. The key may also be "value" instead of "color".
  const std::pair<const char*, hostkit::Rgba> good[] = {
      {R"({"color":[1,2,3,4]})", {1, 2, 3, 4}},
      {R"({"color":[1,2,3]})", {1, 2, 3, 255}},
      {R"({"color":{"red":9,"green":8,"blue":7,"alpha":6}})", {9, 8, 7, 6}},
      {R"({"color":{"red":9,"green":8,"blue":7}})", {9, 8, 7, 255}},
      {R"({"color":"#141414"})", {20, 20, 20, 255}},
      {R"({"color":"#f6f5f2ff"})", {246, 245, 242, 255}},
      {R"({"value":[5,5,5,5]})", {5, 5, 5, 5}},
  };
  for (auto [args, rgba] : good) {
    // A fresh context for each case leaves only that case's colour in backgrounds.
    FakeContext app;
    EXPECT_TRUE(app.run("window", "set_background_color", args).ok) << args;
    EXPECT_EQ(app.main->backgrounds, std::vector<hostkit::Rgba>{rgba}) << args;
  }
  // Two components, a component of 256, a colour name, a fraction and a missing key are all
  // refused before the window is touched.
  for (const char* bad : {R"({"color":[1,2]})", R"({"color":[1,2,256]})", R"({"color":"red"})",
                          R"({"color":[1.5,2,3]})", R"({})"}) {
    FakeContext app;
    EXPECT_FALSE(app.run("window", "set_background_color", bad).ok) << bad;
    EXPECT_TRUE(app.main->backgrounds.empty());
  }
}

TEST(BuiltinDispatch, UnknownCommandsAndGroups) {
  FakeContext app;
  // A known group with an unknown command is answered with "not found" and calls nothing.
  auto answer = app.run("window", "set_size", R"({"width":10})");
  EXPECT_EQ(answer.value, "Command plugin:window|set_size not found");
  EXPECT_TRUE(app.main->calls.empty());

  auto request = test::make_request("get_by_id", test::json_body("{}"), std::make_shared<Answer>());
  // An unknown group returns false and leaves the responder unanswered while the request is alive;
  // a handled group would have answered it.
  EXPECT_FALSE(hostkit::handle_builtin_command(app, "tray", "get_by_id", request));
  EXPECT_FALSE(request.responder.answered());

  // These groups are handled, but popup and new answer with a fixed refusal.
  EXPECT_EQ(app.run("menu", "popup").value, "native menus are not available in this program");
  EXPECT_EQ(app.run("image", "new").value, "native images are not available in this program");
}

TEST(BuiltinDispatch, EveryGrantedCommandHasAHandler) {
  // The groups the shell answers itself; "tray" is granted by default but
  // declined (see above), the rest of the grants belong to plugins.
  const std::set<std::string> builtin_groups = {"app",  "event",     "image",   "menu",
                                                "path", "resources", "webview", "window"};
  // Collects each default-granted command of the built-in groups, as group and command pairs,
  // without duplicates.
  std::set<std::pair<std::string, std::string>> granted;
  for (const auto& set : manifest::granted_command_sets()) {
    if (!builtin_groups.contains(set.group)) continue;
    for (const auto& command : set.commands) granted.emplace(set.group, command);
  }
  // Each command runs with the args {} in a fresh context. It may fail for want of arguments, but
  // it must be handled and must not be answered with "not found".
  for (const auto& [group, command] : granted) {
    FakeContext app;
    auto answer = app.run(group, command);
    EXPECT_TRUE(app.handled) << group << "|" << command;
    EXPECT_NE(answer.value, "Command plugin:" + group + "|" + command + " not found");
  }
  // This pins the number of granted built-in commands, so adding or dropping a grant makes this
  // test fail.
  EXPECT_EQ(granted.size(), 87u);
}

TEST(AppCommands, Answers) {
  FakeContext app;
  // The version is the Semver parsed in FakeContext, printed back as "0.3.1-beta".
  EXPECT_EQ(app.run("app", "version").value, "0.3.1-beta");
  EXPECT_EQ(app.run("app", "name").value, "Lorivex");
  EXPECT_EQ(app.run("app", "identifier").value, "app.lorivex.desktop");
  EXPECT_EQ(app.run("app", "hostkit_version").value, hostkit::kHostkitVersion);
  EXPECT_TRUE(app.run("app", "bundle_type").value.is_null());
  EXPECT_EQ(app.run("app", "supports_multiple_windows").value, true);
  // register_listener with an event name and a handler id succeeds.
  EXPECT_TRUE(app.run("app", "register_listener", R"({"event":"back","handler":3})").ok);
}

TEST(WebviewCommands, Answers) {
  FakeContext app;
  // Each window contributes one entry of window label and webview label.
  EXPECT_EQ(app.run("webview", "get_all_webviews").value,
            nlohmann::json::parse(R"([{"windowLabel":"main","label":"main"},
                                      {"windowLabel":"second","label":"second"}])"));
  EXPECT_EQ(app.run("webview", "webview_size").value,
            nlohmann::json::parse(R"({"width":1280,"height":768})"));
  EXPECT_EQ(app.run("webview", "webview_position", R"({"label":"second"})").value,
            nlohmann::json::parse(R"({"x":0,"y":32})"));
  // The toggle is counted on the caller's webview, which here is main's.
  app.run("webview", "internal_toggle_devtools");
  EXPECT_EQ(app.main->webview_->devtools_toggles, 1);
}

TEST(EventCommands, ListenEmitUnlisten) {
  FakeContext app;
  // main listens with handler 7 and an explicit Any target, and second listens with handler 9 and
  // no target.
  auto id =
      app.run("event", "listen", R"({"event":"lx:ping","target":{"kind":"Any"},"handler":7})");
  ASSERT_TRUE(id.ok);
  app.run("event", "listen", R"({"event":"lx:ping","handler":9})", "second");

  // emit evaluates one script per listening page, in listen order, each calling runCallback with
  // that page's handler id and the payload. The host receives the payload once.
  EXPECT_TRUE(app.run("event", "emit", R"({"event":"lx:ping","payload":{"n":1}})").ok);
  ASSERT_EQ(app.evaluated.size(), 2u);
  EXPECT_EQ(app.evaluated[0].first, "main");
  EXPECT_NE(app.evaluated[0].second.find("runCallback(7, "), std::string::npos);
  EXPECT_NE(app.evaluated[0].second.find(R"("payload":{"n":1})"), std::string::npos);
  EXPECT_EQ(app.evaluated[1].first, "second");
  ASSERT_EQ(app.host_events.size(), 1u);
  EXPECT_EQ(app.host_events[0].second, nlohmann::json({{"n", 1}}));

  app.evaluated.clear();
  // A Window target reaches only the page labelled "second", even though main also listens.
  app.run("event", "emit_to", R"({"target":{"kind":"Window","label":"second"},"event":"lx:ping"})");
  ASSERT_EQ(app.evaluated.size(), 1u);
  EXPECT_EQ(app.evaluated[0].first, "second");

  app.evaluated.clear();
  // unlisten takes the id that listen answered; after it, only second's listener remains.
  app.run("event", "unlisten",
          nlohmann::json({{"event", "lx:ping"}, {"eventId", id.value}}).dump());
  app.run("event", "emit", R"({"event":"lx:ping"})");
  ASSERT_EQ(app.evaluated.size(), 1u);
  EXPECT_EQ(app.evaluated[0].first, "second");

  // A target of the wrong shape is answered, never thrown.
  for (const char* target : {R"({"kind":5})", R"({"kind":5,"label":6})", "7", "null"}) {
    EXPECT_EQ(
        app.run("event", "emit_to", std::string(R"({"event":"lx:ping","target":)") + target + "}")
            .value,
        "invalid args `target` for command `emit_to`: expected a label or {kind, label}")
        << target;
  }

  // An event name containing a space or "!" is refused, and the handler must read as a u32, not a
  // string.
  EXPECT_FALSE(app.run("event", "listen", R"({"event":"bad name!","handler":1})").ok);
  EXPECT_EQ(
      app.run("event", "listen", R"({"event":"ok","handler":"x"})").value,
      "invalid args `handler` for command `listen`: invalid type: string \"x\", expected u32");
}

TEST(ResourceCommands, Close) {
  FakeContext app;
  // Closing removes id 2, and the second close of id 2 fails because close_resource returns false.
  EXPECT_TRUE(app.run("resources", "close", R"({"rid":2})").ok);
  EXPECT_EQ(app.open_resources, std::vector<uint32_t>{1});
  EXPECT_EQ(app.run("resources", "close", R"({"rid":2})").value, "resource id 2 is invalid");
}

TEST(PathCommands, PureFunctions) {
  using namespace hostkit;
  // ".." and "." segments, doubled slashes and a trailing slash collapse; the empty path becomes
  // ".". ".." stops at the root ("/.." becomes "/"), but a relative path keeps the ".." segments
  // that go past its start.
  const std::pair<const char*, const char*> normals[] = {
      {"/a/b/../c/./d/", "/a/c/d"}, {"a//b", "a/b"}, {"", "."}, {"/..", "/"}, {"a/../..", ".."}};
  for (auto [in, out] : normals) EXPECT_EQ(path_normalize(in), out) << in;
  EXPECT_EQ(path_join({"/home/u", "docs", "../x.csv"}), "/home/u/x.csv");
  // join appends an absolute segment after the earlier ones, whereas resolve starts again from the
  // last absolute segment and resolves relative ones against the cwd.
  EXPECT_EQ(path_join({"a", "/b"}), "a/b");
  EXPECT_EQ(path_resolve({"a", "b"}, "/cwd"), "/cwd/a/b");
  EXPECT_EQ(path_resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
  // dirname drops a trailing slash before cutting, and a bare name has "." as its folder.
  EXPECT_EQ(path_dirname("/a/b/"), "/a");
  EXPECT_EQ(path_dirname("/a"), "/");
  EXPECT_EQ(path_dirname("a"), ".");
  EXPECT_EQ(path_basename("/a/b.csv"), "b.csv");
  EXPECT_EQ(path_basename("/a/b.csv", ".csv"), "b");
  // extname gives only the last extension, without its dot. A leading-dot name such as .bashrc,
  // and a name with no dot, are errors.
  EXPECT_EQ(path_extname("/a/b.tar.gz").value(), "gz");
  EXPECT_FALSE(path_extname("/a/.bashrc").ok());
  EXPECT_FALSE(path_extname("/a/b").ok());
}

TEST(PathCommands, ThroughTheGroup) {
  FakeContext app;
  EXPECT_EQ(app.run("path", "join", R"({"paths":["/a","b"]})").value, "/a/b");
  EXPECT_EQ(app.run("path", "is_absolute", R"({"path":"/a"})").value, true);
  EXPECT_EQ(app.run("path", "basename", R"({"path":"/a/b.csv","ext":".csv"})").value, "b");
  // A path list containing a number is refused as a whole, and resolve_external_bin does not
  // succeed here.
  EXPECT_FALSE(app.run("path", "join", R"({"paths":["/a",1]})").ok);
  EXPECT_FALSE(app.run("path", "resolve_external_bin", R"({"path":"x"})").ok);
}

}  // namespace
