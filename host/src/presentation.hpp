#pragma once
// How the window "main" is presented: its colour before the page paints and
// when the desktop's theme changes, when it becomes visible, and how it is
// brought to the front.

#include "host/src/background_colours.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace host {

inline constexpr char kMainLabel[] = "main";

// The window steps of the set-up step: system theme colour, no decorations,
// and the timer thread that shows "main" after 4 seconds.
void setup_main_window(hostkit::AppHandle& app);

// Body of the timer thread: sleeps 4 seconds, then shows "main" if hidden.
void delayed_show_main(hostkit::AppHandle app);

// Page-load handler: shows "main" once its page has finished loading.
void on_main_page_load(hostkit::AppHandle& app, hostkit::Webview& webview,
                       const hostkit::PageLoadEvent& event);

// Window-event handler: when the desktop switches between light and dark,
// "main", following the system, takes the colour of its new theme.
void on_main_window_event(hostkit::AppHandle& app, hostkit::Window& window,
                          const hostkit::WindowEvent& event);

// Shows the window unless it is known to be visible.
void show_main_if_hidden(hostkit::Window& window);

// Unminimizes, shows and focuses "main" when it exists; errors ignored.
void focus_main_window(const hostkit::AppHandle& app);

}  // namespace host
