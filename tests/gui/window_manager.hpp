#pragma once
// Whether a window manager runs on the display (kept apart: Xlib's macros
// clash with everything else).

bool window_manager_running();
