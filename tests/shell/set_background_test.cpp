// The host's dispatcher and lx_set_background against a scripted window.

#include <gtest/gtest.h>

#include "host/src/invoke_handler.hpp"
#include "host/src/set_background.hpp"
#include "tests/shell/answer.hpp"
#include "tests/shell/fake_window.hpp"

namespace {

using hostkit::Rgba;
using hostkit::Theme;
using test::Answer;

// The expected window and webview colours: kDark when dark is true and kLight when it is false.
const Rgba kDark{20, 20, 20, 255};
const Rgba kLight{246, 245, 242, 255};

// Records one dispatch: whether the host claimed the command, how many requests were handed to the
// save callback, and what was answered.
struct Outcome {
  bool handled = false;
  int saves = 0;
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

Outcome dispatch(test::FakeWindow& window, const std::string& command, hostkit::InvokeBody body) {
  Outcome run;
  auto request = test::make_request(command, std::move(body), run.answer);
  run.handled =
      host::dispatch_host_command(request, &window, [&](hostkit::InvokeRequest&&) { ++run.saves; });
  return run;
}

TEST(Dispatch, OnlyExactNamesAreTheHosts) {
  // Names must match exactly. Different case, trailing whitespace, a prefix, a near-name and the
  // empty string are all left unclaimed: nothing is answered, no window call is made and nothing
  // is handed off.
  for (const char* name : {"LX_SET_BACKGROUND", "lx_set_background ", "lx_save", "lx_save_file\n",
                           "plugin:lx_set_background", ""}) {
    test::FakeWindow window;
    auto answer = std::make_shared<Answer>();
    auto request = test::make_request(name, test::json_body(R"({"dark":true})"), answer);
    int saves = 0;
    EXPECT_FALSE(host::dispatch_host_command(request, &window, [&](hostkit::InvokeRequest&&) {
      ++saves;
    })) << name;
    EXPECT_EQ(answer->count, 0) << name;  // the shell answers for it
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(window.calls.empty()) << name;
    // The responder is still unanswered after an unclaimed dispatch, so the later reject is the
    // only answer.
    request.responder.reject("Command " + std::string(name) + " not found");
    EXPECT_EQ(answer->value, "Command " + std::string(name) + " not found");
  }
}

TEST(Dispatch, SaveFileIsHandedOverWhole) {
  test::FakeWindow window;
  Outcome run;
  hostkit::InvokeRequest taken;
  auto request =
      test::make_request("lx_save_file", hostkit::InvokeBody{hostkit::Bytes{7, 8}}, run.answer);
  request.headers["x-lx-filename"] = "a.csv";
  // lx_save_file is moved whole into the callback: command, raw bytes and headers arrive intact,
  // and the header lookup ignores case.
  EXPECT_TRUE(host::dispatch_host_command(
      request, &window, [&](hostkit::InvokeRequest&& moved) { taken = std::move(moved); }));
  EXPECT_EQ(taken.command, "lx_save_file");
  EXPECT_EQ(taken.body.raw(), (hostkit::Bytes{7, 8}));
  EXPECT_EQ(taken.headers.at("X-LX-FILENAME"), "a.csv");
  EXPECT_EQ(run.answer->count, 0);  // the task answers, not the dispatcher
  taken.responder.resolve("done");
  EXPECT_EQ(run.answer->value, "done");
}

TEST(SetBackground, ThemeFromPreferenceColourFromDark) {
  struct Case {
    const char* args;
    std::optional<Theme> theme;
    Rgba colour;
  };
  // The theme follows preference only for exactly light or dark; any other string, null or an
  // absent key gives nullopt. The colour follows dark alone, so dark false with preference dark
  // still gives kLight. Extra keys are ignored.
  const Case cases[] = {
      {R"({"dark":true})", std::nullopt, kDark},
      {R"({"dark":false,"preference":"dark"})", Theme::Dark, kLight},
      {R"({"dark":true,"preference":"light"})", Theme::Light, kDark},
      {R"({"dark":true,"preference":"Dark"})", std::nullopt, kDark},
      {R"({"dark":true,"preference":"system"})", std::nullopt, kDark},
      {R"({"dark":true,"preference":null})", std::nullopt, kDark},
      {R"({"dark":false,"preference":"light","extra":[1]})", Theme::Light, kLight},
  };
  for (const auto& c : cases) {
    test::FakeWindow window;
    window.own_theme = Theme::Dark;
    auto run = dispatch(window, "lx_set_background", test::json_body(c.args));
    EXPECT_TRUE(run.handled);
    ASSERT_EQ(run.answer->count, 1) << c.args;
    EXPECT_TRUE(run.answer->ok) << c.args;
    EXPECT_TRUE(run.answer->value.is_null());
    ASSERT_EQ(window.themes.size(), 1u) << c.args;
    EXPECT_EQ(window.themes[0], c.theme) << c.args;
    EXPECT_EQ(window.backgrounds, std::vector<Rgba>{c.colour}) << c.args;
    EXPECT_EQ(window.webview_->backgrounds, std::vector<Rgba>{c.colour}) << c.args;
    // The theme is set before the colour, and the single answer is a null success.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_theme", "set_background_color"}));
  }
}

TEST(SetBackground, ArgumentErrorsChangeNothing) {
  const std::string dark_outer = "invalid args `dark` for command `lx_set_background`: ";
  const std::string pref_outer = "invalid args `preference` for command `lx_set_background`: ";
  struct Case {
    hostkit::InvokeBody body;
    std::string error;
  };
  // Each error's outer text names the argument that failed. A body with no dark key, a JSON array
  // or a bytes payload is reported against dark.
  const Case cases[] = {
      {test::json_body(R"({"dark":"true"})"),
       dark_outer + "invalid type: string \"true\", expected a boolean"},
      {test::json_body(R"({"preference":"light"})"),
       dark_outer + "command lx_set_background missing required key dark"},
      {test::json_body(R"([true])"),
       dark_outer + "command lx_set_background missing required key dark"},
      {test::json_body(R"({"dark":true,"preference":1})"),
       pref_outer + "invalid type: integer `1`, expected a string"},
      {hostkit::InvokeBody{hostkit::Bytes{1}},
       dark_outer + "command lx_set_background expected a value for key dark but the IPC call "
                    "used a bytes payload"},
  };
  for (const auto& c : cases) {
    test::FakeWindow window;
    auto run = dispatch(window, "lx_set_background", c.body);
    EXPECT_TRUE(run.handled);
    ASSERT_EQ(run.answer->count, 1);
    EXPECT_FALSE(run.answer->ok);
    EXPECT_EQ(run.answer->value, c.error);
    // An argument error stops the command before any window call, even for a bad preference with a
    // valid dark.
    EXPECT_TRUE(window.calls.empty()) << c.error;
    EXPECT_TRUE(window.webview_->backgrounds.empty());
  }
}

TEST(SetBackground, WindowColourFailureSkipsWebviewAndAnswersIt) {
  test::FakeWindow window;
  window.failing = {"set_background_color"};
  // A failed window colour is answered with that failure, and the webview colour is never set.
  auto run = dispatch(window, "lx_set_background", test::json_body(R"({"dark":true})"));
  EXPECT_FALSE(run.answer->ok);
  EXPECT_EQ(run.answer->value, "set_background_color failed");
  EXPECT_TRUE(window.webview_->backgrounds.empty());
}

TEST(SetBackground, ThemeFailureIsIgnored) {
  test::FakeWindow window;
  window.failing = {"set_theme"};
  // A failed set_theme leaves the answer a success, and the colour still reaches the webview.
  auto run = dispatch(window, "lx_set_background", test::json_body(R"({"dark":false})"));
  EXPECT_TRUE(run.answer->ok);
  EXPECT_EQ(window.webview_->backgrounds, std::vector<Rgba>{kLight});
}

TEST(SetBackground, WebviewColourFailureIsAnswered) {
  test::FakeWindow window;
  window.webview_->fail_background = true;
  // A webview colour failure comes back as the answer's error text.
  auto run = dispatch(window, "lx_set_background", test::json_body(R"({"dark":false})"));
  EXPECT_EQ(run.answer->value, "webview background failed");
}

TEST(SetBackground, CallerMustBeTheWindowsWebview) {
  test::FakeWindow window;
  window.has_webview = false;
  // Without a webview, or with no window at all, the command is still claimed and answered with
  // kNotWebviewWindowText before any window call.
  auto run = dispatch(window, "lx_set_background", test::json_body(R"({"dark":true})"));
  EXPECT_EQ(run.answer->value, host::kNotWebviewWindowText);
  EXPECT_TRUE(window.calls.empty());

  Outcome missing;
  auto request =
      test::make_request("lx_set_background", test::json_body(R"({"dark":true})"), missing.answer);
  EXPECT_TRUE(host::dispatch_host_command(request, nullptr, [](hostkit::InvokeRequest&&) {}));
  EXPECT_EQ(missing.answer->value, host::kNotWebviewWindowText);
}

TEST(SetBackground, TwiceSetsTwice) {
  test::FakeWindow window;
  // Nothing is remembered between calls: each identical request sets the theme and both colours
  // again.
  for (int i = 0; i < 2; ++i) {
    auto run = dispatch(window, "lx_set_background",
                        test::json_body(R"({"dark":true,"preference":"dark"})"));
    EXPECT_TRUE(run.answer->ok);
    EXPECT_TRUE(run.answer->value.is_null());
  }
  EXPECT_EQ(window.themes, (std::vector<std::optional<Theme>>{Theme::Dark, Theme::Dark}));
  EXPECT_EQ(window.backgrounds, (std::vector<Rgba>{kDark, kDark}));
  EXPECT_EQ(window.webview_->backgrounds, (std::vector<Rgba>{kDark, kDark}));
}

}  // namespace
