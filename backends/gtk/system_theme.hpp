#pragma once
// The desktop's light or dark preference, followed while the program runs,
// and the application-wide switch GTK offers for it.

#include <functional>
#include <optional>

#include "manifest/window_settings.hpp"

namespace gtk {

// Reads the desktop's own preference (the settings portal first, then GTK's
// settings) and follows the portal's announcements from then on. Call once
// on the main thread after gtk_init.
void capture_system_theme();
manifest::Theme system_theme();
// nullopt: back to the desktop's own preference.
void apply_theme_preference(std::optional<manifest::Theme> theme);
// Told on the main thread when the desktop announces another theme, after
// GTK's switch has followed it where no preference is applied. One listener;
// an empty function removes it.
void on_system_theme_changed(std::function<void(manifest::Theme)> listener);

}  // namespace gtk
