#include "host/src/presentation.hpp"

#include <chrono>
#include <thread>

#include "host/src/detached_thread.hpp"

namespace host {

namespace {

constexpr auto kShowDelay = std::chrono::seconds(4);

// The colour of the theme on the window, then on its web view; errors ignored.
void paint_background(hostkit::Window& window, hostkit::Theme theme) {
  const hostkit::Rgba colour = theme == hostkit::Theme::Dark ? kDarkBackground : kLightBackground;
  if (window.set_background_color(colour).ok()) {
    if (auto webview = window.webview()) (void)webview->set_background_color(colour);
  }
}

}  // namespace

void setup_main_window(hostkit::AppHandle& app) {
  if (auto main = app.get_window(kMainLabel)) {
    // The window has no theme of its own, so this is the system's; a failed
    // query counts as light.
    const auto theme = main->theme();
    (void)main->set_decorations(false);
    paint_background(*main, theme.ok() ? *theme : hostkit::Theme::Light);
  }
  spawn_detached([app] { delayed_show_main(app); });
}

void delayed_show_main(hostkit::AppHandle app) {
  std::this_thread::sleep_for(kShowDelay);
  if (auto main = app.get_window(kMainLabel)) show_main_if_hidden(*main);
}

void on_main_page_load(hostkit::AppHandle& app, hostkit::Webview& webview,
                       const hostkit::PageLoadEvent& event) {
  if (webview.label() != kMainLabel || event.kind != hostkit::PageLoadEvent::Kind::Finished) return;
  if (auto main = app.get_window(kMainLabel)) show_main_if_hidden(*main);
}

void on_main_window_event(hostkit::AppHandle&, hostkit::Window& window,
                          const hostkit::WindowEvent& event) {
  if (window.label() != kMainLabel || event.kind != hostkit::WindowEvent::Kind::ThemeChanged)
    return;
  paint_background(window, event.theme);
}

void show_main_if_hidden(hostkit::Window& window) {
  const auto visible = window.is_visible();
  if (visible.ok() && *visible) return;
  (void)window.show();  // a failed query counts as hidden
}

void focus_main_window(const hostkit::AppHandle& app) {
  auto main = app.get_window(kMainLabel);
  if (!main) return;
  (void)main->unminimize();
  (void)main->show();
  (void)main->set_focus();
}

}  // namespace host
