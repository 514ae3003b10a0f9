// The desktop's light or dark preference as the settings portal announces
// it: read at start, followed while the program runs, and the older sources
// when no portal answers. Each test has its own session bus (a real
// dbus-daemon) and, where it says so, a stand-in portal on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "tests/host/program_session.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {
namespace {

using test_files::write_file;
using testing_support::PrivateSessionBus;
using testing_support::StandInPortal;
using testing_support::wait_for_mapped_window;

constexpr Pixel kDark{20, 20, 20};
constexpr Pixel kLight{246, 245, 242};

class SystemThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ready()) << display_.problem();
    ASSERT_TRUE(bus_.ready()) << bus_.problem();
  }

  std::unique_ptr<testing_support::ChildProcess> start(const PrivateSessionBus& bus,
                                                       const std::string& gtk_theme = "") {
    return launch(folders_, {},
                  {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"GTK_THEME", gtk_theme}});
  }

  PrivateDisplay display_;
  UserFolders folders_;
  PrivateSessionBus bus_;
};

// Polls the window's background until it shows `expected`; the last colour seen.
std::optional<Pixel> wait_for_background(const ScreenPoint& point, Pixel expected) {
  std::optional<Pixel> seen;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  do {
    seen = screen_pixel(point.x, point.y);
    if (seen == expected) break;
    std::this_thread::sleep_for(25ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return seen;
}

// What the page's prefers-color-scheme says last: "dark", "light", or
// empty before the page has said anything.
std::string page_scheme(const std::string& output) {
  std::string scheme;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    for (const std::string& said :
         {fixture_line("color-scheme "), fixture_line("color-scheme-changed ")}) {
      const auto at = line.find(said);
      if (at != std::string::npos) scheme = line.substr(at + said.size());
    }
  }
  return scheme;
}

std::string describe(const std::optional<Pixel>& pixel) {
  if (!pixel) return "no pixel";
  return std::to_string(pixel->red) + "," + std::to_string(pixel->green) + "," +
         std::to_string(pixel->blue);
}

TEST_F(SystemThemeTest, StartTakesThePortalsSchemeElseTheOlderSources) {
  // The older sources: GTK's own setting, or its theme.
  const std::string gtk_settings = folders_.config() + "/gtk-3.0/settings.ini";
  std::filesystem::create_directories(folders_.config() + "/gtk-3.0");
  const struct {
    const char* name;
    std::optional<StandInPortal::Kind> portal;  // none: no portal on the bus
    uint32_t scheme;
    bool gtk_prefers_dark;
    const char* gtk_theme;
    Pixel background;
    const char* page;
  } cases[] = {
      {"portal prefers dark", StandInPortal::Kind::kCurrent, 1, false, "", kDark, "dark"},
      {"older portal prefers dark", StandInPortal::Kind::kOlder, 1, false, "", kDark, "dark"},
      {"portal prefers light over GTK's dark", StandInPortal::Kind::kCurrent, 2, true, "", kLight,
       "light"},
      {"portal without preference", StandInPortal::Kind::kCurrent, 0, true, "", kDark, "dark"},
      {"no portal", std::nullopt, 0, false, "Adwaita:dark", kDark, "dark"},
      {"portal that never answers", StandInPortal::Kind::kHeld, 2, true, "", kDark, "dark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(gtk_settings, std::string("[Settings]\ngtk-application-prefer-dark-theme=") +
                                 (c.gtk_prefers_dark ? "1" : "0") + "\n");
    // A bus of its own: the last portal's name may not be free yet.
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.ready()) << bus.problem();
    std::optional<StandInPortal> portal;
    if (c.portal) {
      portal.emplace(bus, c.scheme, *c.portal);
      ASSERT_TRUE(portal->ready()) << portal->output();
    }
    auto app = start(bus, c.gtk_theme);
    ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
    const auto window = wait_for_mapped_window(kWindowTitle, 30s);
    ASSERT_TRUE(window);
    const auto clear_half = wait_for_clear_half(*window);
    ASSERT_TRUE(clear_half) << "the page never painted";
    // An answer within the start's bound is there before the page paints; a
    // later one (a busy machine) comes soon after, like an announcement.
    const auto background = wait_for_background(*clear_half, c.background);
    EXPECT_EQ(background, c.background) << describe(background);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (page_scheme(app->output()) != c.page && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(25ms);
    }
    EXPECT_EQ(page_scheme(app->output()), c.page) << app->output();
    ASSERT_TRUE(testing_support::request_close(window->id));
    EXPECT_EQ(app->wait(30s), 0) << app->output();
  }
}

TEST_F(SystemThemeTest, WindowAndPageFollowTheDesktopWhileRunning) {
  StandInPortal portal(bus_, 2);
  ASSERT_TRUE(portal.ready()) << portal.output();
  auto app = start(bus_);
  ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  EXPECT_EQ(page_scheme(app->output()), "light") << app->output();
  const auto window = wait_for_mapped_window(kWindowTitle, 30s);
  ASSERT_TRUE(window);
  const auto clear_half = wait_for_clear_half(*window);
  ASSERT_TRUE(clear_half) << "the page never painted";
  const auto before = screen_pixel(clear_half->x, clear_half->y);
  EXPECT_EQ(before, kLight) << describe(before);

  // The desktop turns dark, then light again.
  ASSERT_TRUE(portal.announce_color_scheme(1));
  EXPECT_TRUE(app->wait_for_output(fixture_line("color-scheme-changed dark"), 30s))
      << app->output();
  const auto dark = wait_for_background(*clear_half, kDark);
  EXPECT_EQ(dark, kDark) << describe(dark);

  ASSERT_TRUE(portal.announce_color_scheme(2));
  EXPECT_TRUE(app->wait_for_output(fixture_line("color-scheme-changed light"), 30s))
      << app->output();
  const auto light = wait_for_background(*clear_half, kLight);
  EXPECT_EQ(light, kLight) << describe(light);
}

}  // namespace
}  // namespace host_testing
