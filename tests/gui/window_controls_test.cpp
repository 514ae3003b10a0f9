// The page's own title bar on the real window under a window manager:
// minimize, maximize toggles, the drag region, and external links.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"
#include "tests/support/scratch_files.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

const json kNull = {{"ok", true}, {"value", nullptr}};

bool page_sees_maximized(bool expected) {
  return eventually(
      [&] { return invoke("plugin:window|is_maximized", "{label: 'main'}")["value"] == expected; });
}

// Restores a plain, focused window between tests.
void settle_window() {
  auto& window = gui().window();
  if (window.is_maximized().value()) (void)window.unmaximize();
  if (window.is_minimized().value()) (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
  ASSERT_TRUE(
      eventually([&] { return !window.is_maximized().value() && !window.is_minimized().value(); }));
}

// Screen position of the centre of a page element.
std::pair<int, int> screen_point(const std::string& selector) {
  const auto origin = gui().window().inner_position().value();
  const json rect =
      eval("const r = document.querySelector('" + selector +
           "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];");
  return {origin.x + static_cast<int>(rect[0].get<double>()),
          origin.y + static_cast<int>(rect[1].get<double>())};
}

class WindowControls : public ::testing::Test {
 protected:
  void SetUp() override { settle_window(); }
};

TEST_F(WindowControls, MaximizeTogglesBothWays) {
  for (const char* command :
       {"plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize"}) {
    EXPECT_EQ(invoke(command, "{label: 'main'}"), kNull) << command;
    EXPECT_TRUE(page_sees_maximized(true)) << command;
    EXPECT_TRUE(gui().window().is_maximized().value());
    EXPECT_EQ(invoke(command, "{label: 'main'}"), kNull) << command;
    EXPECT_TRUE(page_sees_maximized(false)) << command;
  }
}

TEST_F(WindowControls, MinimizeMinimizesTheWindow) {
  EXPECT_EQ(invoke("plugin:window|minimize", "{label: 'main'}"), kNull);
  EXPECT_TRUE(eventually([] { return gui().window().is_minimized().value(); }));
}

TEST_F(WindowControls, DragRegionMovesTheWindowAndDoubleClickMaximizes) {
  auto& window = gui().window();
  const auto before = window.outer_position().value();
  const auto [x, y] = screen_point("#bar span");
  const auto moved_enough = [&] {
    const auto now = window.outer_position().value();
    return now.x - before.x >= 60 && now.y - before.y >= 40;
  };
  // The move starts only once the page's press handler has reached the host,
  // which takes its time on a busy machine: keep the button down and go on
  // moving outward until the window has followed far enough.
  ASSERT_TRUE(xdotool(
      {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "1"}));
  bool followed = false;
  for (int step = 1; step <= 150 && !followed; ++step) {
    if (!xdotool({"mousemove", std::to_string(x + 4 * step), std::to_string(y + 3 * step)})) break;
    followed = eventually(moved_enough, 200);
  }
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  EXPECT_TRUE(followed) << "from " << before.x << "," << before.y << " to "
                        << window.outer_position().value().x << ","
                        << window.outer_position().value().y;

  const auto [x2, y2] = screen_point("#bar span");
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(x2), std::to_string(y2), "sleep", "0.3", "click",
                       "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(eventually([&] { return window.is_maximized().value(); }));
}

TEST_F(WindowControls, BlankTargetLinkOpensWithTheDefaultHandler) {
  // The target keyword in any ASCII case; each time another address, so the
  // record shows which click it came from.
  const std::pair<const char*, const char*> links[] = {
      {"_BLANK", "https://example.test/upper"},
      {"_blank", "https://example.test/x?y"},  // last: the fixture's own link again
  };
  for (const auto& [target, address] : links) {
    SCOPED_TRACE(target);
    std::filesystem::remove(gui().recorded);
    ASSERT_EQ(
        eval("const a = document.querySelector('#ext'); a.setAttribute('target', '" +
             std::string(target) + "'); a.setAttribute('href', '" + address + "'); return a.href;"),
        address);
    const std::string page = gui().webview().url();
    const auto [x, y] = screen_point("#ext");
    ASSERT_TRUE(
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "click", "1"}));
    ASSERT_TRUE(eventually([] { return std::filesystem::exists(gui().recorded); }));
    EXPECT_EQ(test_files::read_file(gui().recorded), address);
    // The web view itself stayed on the page.
    EXPECT_EQ(gui().webview().url(), page);
  }
}

TEST_F(WindowControls, OpenerRefusesAddressesOutsideItsScope) {
  EXPECT_EQ(invoke("plugin:opener|open_url", "{url: 'file:///etc/passwd'}"),
            (json{{"ok", false}, {"value", "Not allowed to open url file:///etc/passwd"}}));
}

}  // namespace
}  // namespace gui_test
