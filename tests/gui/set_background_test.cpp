// lx_set_background on the real window and web view, as the page sends it.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

using hostkit::Rgba;
using hostkit::Theme;
using nlohmann::json;

// The colours the window and web view take for dark: true and dark: false; every case's expected
// colour is one of these two.
constexpr Rgba kDark{20, 20, 20, 255};
constexpr Rgba kLight{246, 245, 242, 255};

// Builds the error text of a rejected argument, e.g. outer("dark", "missing …") gives "invalid
// args `dark` for command `lx_set_background`: missing …".
std::string outer(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `lx_set_background`: " + reason;
}

TEST(SetBackground, ThemeAndColourFollowTheArguments) {
  struct Case {
    std::string args;
    json answer;  // null on success, else the error text
    // std::nullopt means the window is expected to have no theme of its own; the cases expect that
    // for 'Dark', null and 'system', and a theme only for exactly 'dark' or 'light'.
    std::optional<Theme> theme;
    Rgba colour;
  };
  // Every case starts from light theme and light colour.
  const Case cases[] = {
      {"{dark: true}", nullptr, std::nullopt, kDark},
      {"{dark: false, preference: 'dark'}", nullptr, Theme::Dark, kLight},
      {"{dark: true, preference: 'Dark'}", nullptr, std::nullopt, kDark},
      {"{dark: true, preference: null}", nullptr, std::nullopt, kDark},
      {"{dark: true, preference: 'system', other: 1}", nullptr, std::nullopt, kDark},
      {"{dark: true, preference: 'light'}", nullptr, Theme::Light, kDark},
      {"{dark: 'yes'}", outer("dark", "invalid type: string \"yes\", expected a boolean"),
       Theme::Light, kLight},
      {"{preference: 'light'}",
       outer("dark", "command lx_set_background missing required key dark"), Theme::Light, kLight},
      {"{dark: true, preference: 5}",
       outer("preference", "invalid type: integer `5`, expected a string"), Theme::Light, kLight},
      {"[true]", outer("dark", "command lx_set_background missing required key dark"), Theme::Light,
       kLight},
      {"new Uint8Array([1, 2, 3])",
       outer("dark",
             "command lx_set_background expected a value for key dark but the IPC call used a "
             "bytes payload"),
       Theme::Light, kLight},
  };
  auto& window = gui().window();
  auto& webview = gui().webview();
  for (const Case& c : cases) {
    // Resets to light theme and light colour before each case, so a rejected call can be seen to
    // leave both exactly as the reset set them.
    ASSERT_EQ(invoke("lx_set_background", "{dark: false, preference: 'light'}"),
              (json{{"ok", true}, {"value", nullptr}}));
    const json expected = c.answer.is_null() ? json{{"ok", true}, {"value", nullptr}}
                                             : json{{"ok", false}, {"value", c.answer}};
    // On success the answer is {ok: true, value: null}; on failure value is the error text,
    // compared whole.
    EXPECT_EQ(invoke("lx_set_background", c.args), expected) << c.args;
    EXPECT_EQ(window.own_theme(), c.theme) << c.args;
    EXPECT_EQ(window.background_color(), c.colour) << c.args;
    // The web view's colour is checked apart from the window's, since each must follow the
    // arguments.
    EXPECT_EQ(webview.background_color(), c.colour) << c.args;
  }
}

// A repeated call with unchanged arguments must still succeed with null and leave the dark state
// in place.
TEST(SetBackground, SameArgumentsTwiceAnswerNullTwice) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(invoke("lx_set_background", "{dark: true, preference: 'dark'}"),
              (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(gui().window().own_theme(), Theme::Dark);
    EXPECT_EQ(gui().window().background_color(), kDark);
    EXPECT_EQ(gui().webview().background_color(), kDark);
  }
  // The window theme the page can read follows.
  EXPECT_EQ(invoke("plugin:window|theme", "{label: 'main'}"),
            (json{{"ok", true}, {"value", "dark"}}));
}

}  // namespace
}  // namespace gui_test
