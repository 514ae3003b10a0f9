#include "backends/gtk/system_theme.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/color_scheme_portal.hpp"
#include "util/ascii.hpp"

namespace gtk {
namespace {

using manifest::Theme;
using platform::linux_impl::ColorScheme;

// Long enough for a running portal on a busy machine (a missing one answers
// at once through the bus), short enough that a hung one holds the window
// back only briefly.
constexpr std::chrono::milliseconds kPortalTimeout{500};

// What the desktop says, read at start before this program changes any GTK
// setting; the portal's part follows its announcements.
struct Desktop {
  bool gtk_prefers_dark = false;
  bool theme_name_dark = false;
  std::optional<ColorScheme> portal;
};

Desktop desktop;
std::optional<Theme> applied_preference;
std::unique_ptr<platform::linux_impl::ColorSchemePortal> portal;
std::function<void(Theme)> theme_listener;

bool contains_dark(const char* text) {
  return util::ascii_lower(text).find("dark") != std::string::npos;
}

void set_gtk_prefers_dark(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Setting it, even to the value it has, makes GTK load its whole theme
  // again: tens of milliseconds at start for nothing.
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  if (bool(current) == dark) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

void on_portal_scheme(ColorScheme scheme) {
  const Theme before = system_theme();
  desktop.portal = scheme;
  const Theme now = system_theme();
  if (now == before) return;
  if (!applied_preference) set_gtk_prefers_dark(now == Theme::Dark);
  if (theme_listener) theme_listener(now);
}

}  // namespace

void ask_portal_for_system_theme() {
  portal = std::make_unique<platform::linux_impl::ColorSchemePortal>(
      kPortalTimeout, on_portal_scheme, platform::linux_impl::ColorSchemePortal::AskOnly{});
}

void capture_system_theme() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean prefers_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name",
                 &name, nullptr);
    desktop.gtk_prefers_dark = prefers_dark;
    desktop.theme_name_dark = name && contains_dark(name);
    g_free(name);
  }
  // GTK_THEME=Name:dark selects the dark variant without touching the settings.
  if (const char* env = std::getenv("GTK_THEME")) desktop.theme_name_dark |= contains_dark(env);

  portal->wait_for_answer();
  desktop.portal = portal->scheme();
  // The page's prefers-color-scheme follows GTK's switch.
  apply_theme_preference(std::nullopt);
}

Theme system_theme() {
  if (desktop.portal == ColorScheme::kPreferDark) return Theme::Dark;
  if (desktop.portal == ColorScheme::kPreferLight) return Theme::Light;
  return (desktop.gtk_prefers_dark || desktop.theme_name_dark) ? Theme::Dark : Theme::Light;
}

void apply_theme_preference(std::optional<Theme> theme) {
  applied_preference = theme;
  set_gtk_prefers_dark(theme.value_or(system_theme()) == Theme::Dark);
}

void on_system_theme_changed(std::function<void(Theme)> listener) {
  theme_listener = std::move(listener);
}

}  // namespace gtk
