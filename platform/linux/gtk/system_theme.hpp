#pragma once
// The desktop's light or dark preference, and the application-wide switch
// GTK offers for it.

#include <optional>

#include "manifest/window_settings.hpp"

namespace platform::gtk {

// Remembers the desktop's own preference; call once after gtk_init.
void capture_system_theme();
manifest::Theme system_theme();
// nullopt: back to the desktop's own preference.
void apply_theme_preference(std::optional<manifest::Theme> theme);

}  // namespace platform::gtk
