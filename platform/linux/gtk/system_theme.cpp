/*
 * capture_system_theme reads the desktop's dark preference and theme name once into two flags, and
 * system_theme reports Dark when either flag is set. apply_theme_preference writes the same
 * application-wide GTK setting that capture reads. Capture must therefore run before any apply, or
 * it would record the program's own choice instead of the desktop's.
 */
#include "platform/linux/gtk/system_theme.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace platform::gtk {
namespace {

gboolean desktop_prefers_dark = FALSE;
bool desktop_theme_name_dark = false;

// Takes a copy and lowercases it byte by byte, so "Adwaita-Dark" and "Yaru-DARK" both match.
bool contains_dark(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("dark") != std::string::npos;
}

}  // namespace

void capture_system_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &desktop_prefers_dark,
               "gtk-theme-name", &name, nullptr);
  desktop_theme_name_dark = name && contains_dark(name);
  g_free(name);
  // GTK_THEME=Name:dark selects the dark variant without touching the settings.
  if (const char* env = std::getenv("GTK_THEME")) desktop_theme_name_dark |= contains_dark(env);
}

manifest::Theme system_theme() {
  return (desktop_prefers_dark || desktop_theme_name_dark) ? manifest::Theme::Dark
                                                           : manifest::Theme::Light;
}

void apply_theme_preference(std::optional<manifest::Theme> theme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // nullopt restores only the captured preference flag; a dark theme name or GTK_THEME is not
  // turned into the setting.
  const gboolean dark = theme ? (*theme == manifest::Theme::Dark) : desktop_prefers_dark;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace platform::gtk
