// The desktop switching between light and dark while the program runs: a
// window that follows the system changes with it, one with a theme of its
// own keeps that theme until it follows the system again.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "backends/gtk/main_thread.hpp"
#include "tests/gui/gui_app.hpp"
#include "tests/support/webview_eval.hpp"

namespace gui_test {
namespace {

using hostkit::Rgba;
using nlohmann::json;

constexpr Rgba kDark{20, 20, 20, 255};
constexpr Rgba kLight{246, 245, 242, 255};
const json kNull = {{"ok", true}, {"value", nullptr}};

// The desktop announces `scheme`; returns once the event loop has handled
// the announcement. The portal emits it before it answers any later
// question, the bus keeps that order, the program's connection queues the
// signal for the loop before it takes the answer to a question asked on the
// same connection, and the loop runs tasks of one priority in their order.
void desktop_announces(uint32_t scheme) {
  ASSERT_TRUE(gui().portal.announce_color_scheme(scheme));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "ReadOne",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
  g_object_unref(bus);
  ASSERT_NE(answer, nullptr) << error->message;
  g_variant_unref(answer);
  gtk::run_on_main([] {});
}

bool gtk_prefers_dark() {
  return gtk::run_on_main([] {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark == TRUE;
  });
}

bool page_prefers_dark(bool expected) {
  const std::string query = "matchMedia('(prefers-color-scheme: dark)').matches";
  return testing_support::wait_in_page(gui().webview(), expected ? query : "!" + query);
}

json window_theme() { return invoke("plugin:window|theme", "{label: 'main'}"); }

class SystemTheme : public ::testing::Test {
 protected:
  void SetUp() override { desktop_announces(2); }
  // The desktop light again, and the window following it.
  void TearDown() override {
    desktop_announces(2);
    EXPECT_EQ(invoke("lx_set_background", "{dark: false}"), kNull);
  }
};

TEST_F(SystemTheme, FollowingWindowChangesWithTheDesktop) {
  ASSERT_EQ(invoke("lx_set_background", "{dark: false, preference: 'system'}"), kNull);
  auto& window = gui().window();
  for (const auto& [scheme, dark] : {std::pair{1u, true}, std::pair{2u, false}}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    desktop_announces(scheme);
    const Rgba colour = dark ? kDark : kLight;
    EXPECT_EQ(window.background_color(), colour);
    EXPECT_EQ(gui().webview().background_color(), colour);
    EXPECT_EQ(window.own_theme(), std::nullopt);
    EXPECT_EQ(window_theme(), (json{{"ok", true}, {"value", dark ? "dark" : "light"}}));
    EXPECT_EQ(gtk_prefers_dark(), dark);
    EXPECT_TRUE(page_prefers_dark(dark));
  }
}

TEST_F(SystemTheme, WindowWithItsOwnThemeKeepsIt) {
  ASSERT_EQ(invoke("lx_set_background", "{dark: false, preference: 'light'}"), kNull);
  auto& window = gui().window();
  desktop_announces(1);
  EXPECT_EQ(window.background_color(), kLight);
  EXPECT_EQ(gui().webview().background_color(), kLight);
  EXPECT_EQ(window.own_theme(), hostkit::Theme::Light);
  EXPECT_EQ(window_theme(), (json{{"ok", true}, {"value", "light"}}));
  EXPECT_FALSE(gtk_prefers_dark());
  EXPECT_TRUE(page_prefers_dark(false));

  // Following the system again, it finds the desktop dark.
  ASSERT_EQ(invoke("plugin:window|set_theme", "{label: 'main', value: null}"), kNull);
  EXPECT_EQ(window_theme(), (json{{"ok", true}, {"value", "dark"}}));
  EXPECT_TRUE(gtk_prefers_dark());
  EXPECT_TRUE(page_prefers_dark(true));
}

}  // namespace
}  // namespace gui_test
