#pragma once
// The desktop's light or dark preference, followed while the program runs,
// and the application-wide switch GTK offers for it.

#include <functional>
#include <optional>

#include "manifest/window_settings.hpp"

namespace gtk {

// Asks the settings portal for the desktop's preference, so that the answer
// comes while GTK and the web engine start. Call once on the main thread,
// before gtk_init.
void ask_portal_for_system_theme();
// Reads the desktop's own preference (the portal's answer, waited for here
// if still under way, then GTK's settings) and follows the portal's
// announcements from then on. Call once on the main thread after gtk_init
// and ask_portal_for_system_theme().
void capture_system_theme();
manifest::Theme system_theme();
// nullopt: back to the desktop's own preference.
void apply_theme_preference(std::optional<manifest::Theme> theme);
// Told on the main thread when the desktop announces another theme, after
// GTK's switch has followed it where no preference is applied. One listener;
// an empty function removes it.
void on_system_theme_changed(std::function<void(manifest::Theme)> listener);

}  // namespace gtk
