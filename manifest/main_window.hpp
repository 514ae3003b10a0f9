#pragma once
// The record of the program's one window, "main".

#include <string>

#include "manifest/window_settings.hpp"

namespace manifest {

// Hidden, frameless and centred at 1360 by 860 (never below 960 by 640),
// titled `title`, with the light background colour and the shell's own
// handling of dropped files off; everything else at the shell's defaults.
WindowSettings main_window_settings(const std::string& title);

}  // namespace manifest
