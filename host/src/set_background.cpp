#include "host/src/set_background.hpp"

namespace host {

namespace {

// Exact, case-sensitive: anything but "dark" or "light" follows the system.
std::optional<hostkit::Theme> theme_for(const std::optional<std::string>& preference) {
  if (preference == "dark") return hostkit::Theme::Dark;
  if (preference == "light") return hostkit::Theme::Light;
  return std::nullopt;
}

// The window is a web-view window when its one web view is the caller.
bool is_callers_webview_window(hostkit::Window* window, const std::string& webview_label) {
  if (!window) return false;
  auto webview = window->webview();
  return webview && webview->label() == webview_label;
}

}  // namespace

void lx_set_background(hostkit::Window* window, hostkit::InvokeRequest& request) {
  if (!is_callers_webview_window(window, request.webview_label)) {
    request.responder.reject(kNotWebviewWindowText);
    return;
  }
  hostkit::ArgReader args(request.command, request.body);
  auto dark = args.required_bool("dark");
  if (!dark) {
    request.responder.reject(dark.error_message());
    return;
  }
  auto preference = args.optional_string("preference");
  if (!preference) {
    request.responder.reject(preference.error_message());
    return;
  }

  // A theme failure is not the page's concern; the colour still follows.
  (void)window->set_theme(theme_for(*preference));

  const hostkit::Rgba color = *dark ? kDarkBackground : kLightBackground;
  if (auto status = window->set_background_color(color); !status) {
    request.responder.reject(status.error_message());
    return;
  }
  if (auto status = window->webview()->set_background_color(color); !status) {
    request.responder.reject(status.error_message());
    return;
  }
  request.responder.resolve(nullptr);
}

}  // namespace host
