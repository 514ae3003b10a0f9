/*
 * Test doubles for hostkit::Webview and hostkit::Window that keep every request in public fields,
 * so command-logic tests can set state up front and inspect it afterwards. FakeWindow owns one
 * FakeWebview, copies its own label into the web view's label and window label when it is built,
 * and hands that web view out from webview() unless has_webview is cleared. Window operations that
 * change something go through op(), which logs the operation name in calls and fails it when the
 * name is in failing. Queries return fixed geometry or the public flags. Nothing is locked, so
 * each fake is meant to be driven from one thread.
 */
#pragma once
// A scripted window for unit tests of command logic: it records what was
// asked of it and fails the operations a test tells it to.

#include <set>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace test {

using hostkit::PhysicalPosition;
using hostkit::PhysicalSize;
using hostkit::Result;
using hostkit::Rgba;
using hostkit::Status;
using hostkit::Theme;

class FakeWebview : public hostkit::Webview {
 public:
  std::string label_ = "main";
  std::string window_label_ = "main";
  std::string url_ = "hostkit://localhost/index.html";
  std::vector<std::string> scripts;
  std::vector<Rgba> backgrounds;
  bool fail_background = false;
  int devtools_toggles = 0;

  std::string label() const override { return label_; }
  std::string window_label() const override { return window_label_; }
  std::string url() const override { return url_; }
  // Never fails; each script is appended in call order, so tests can check the exact sequence the
  // code under test evaluated.
  Status eval(const std::string& script) override {
    scripts.push_back(script);
    return {};
  }
  // The callback runs synchronously with true before this returns, so code waiting on the
  // confirmation continues inside the call.
  void eval_confirmed(const std::string& script, std::function<void(bool)> done) override {
    scripts.push_back(script);
    done(true);
  }
  Status load_url(const std::string& url) override {
    url_ = url;
    return {};
  }
  Status set_background_color(Rgba color) override {
    // With fail_background set, the error comes back and the colour is not recorded.
    if (fail_background) return util::make_error("webview background failed");
    backgrounds.push_back(color);
    return {};
  }
  // Fixed geometry: the web view sits 32 pixels below the window's top edge and is 1280 by 768.
  Result<PhysicalPosition> position() override { return PhysicalPosition{0, 32}; }
  Result<PhysicalSize> size() override { return PhysicalSize{1280, 768}; }
  Status toggle_devtools() override {
    ++devtools_toggles;
    return {};
  }
};

class FakeWindow : public hostkit::Window {
 public:
  // Copies the label into the web view at construction only; assigning label_ later leaves the web
  // view's labels unchanged.
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {
    webview_->label_ = label_;
    webview_->window_label_ = label_;
  }

  std::string label_;
  // Shared, so a test keeps its handle to the same web view that webview() returns.
  std::shared_ptr<FakeWebview> webview_ = std::make_shared<FakeWebview>();
  bool has_webview = true;
  std::vector<std::string> calls;  // operations that change the window
  std::vector<std::optional<Theme>> themes;
  std::vector<Rgba> backgrounds;
  std::set<std::string> failing;  // operation names that fail
  Theme system_theme = Theme::Light;
  // Empty means "follow the system": theme() then reports system_theme. set_theme(std::nullopt)
  // clears it again.
  std::optional<Theme> own_theme;
  bool maximized = false, minimized = false, resizable = true, focused = true;
  std::vector<hostkit::Monitor> monitors = {
      {"DP-1", {0, 0}, {1920, 1080}, 1.0},
      {"HDMI-1", {1920, 0}, {2560, 1440}, 1.5},
  };

  // The name is logged before the failure check, so calls also lists operations that failed.
  Status op(const std::string& name) {
    calls.push_back(name);
    if (failing.count(name)) return util::make_error(name + " failed");
    return {};
  }

  std::string label() const override { return label_; }
  std::shared_ptr<hostkit::Webview> webview() override { return has_webview ? webview_ : nullptr; }
  Result<std::string> title() override { return std::string("Lorivex"); }
  Result<Theme> theme() override { return own_theme.value_or(system_theme); }
  // The requested theme is recorded and applied only when op() succeeds; a failing set_theme
  // leaves own_theme as it was.
  Status set_theme(std::optional<Theme> theme) override {
    auto status = op("set_theme");
    if (status) {
      themes.push_back(theme);
      own_theme = theme;
    }
    return status;
  }
  Status set_background_color(Rgba color) override {
    auto status = op("set_background_color");
    if (status) backgrounds.push_back(color);
    return status;
  }
  Result<bool> is_visible() override { return true; }
  Status show() override { return op("show"); }
  Status hide() override { return op("hide"); }
  Result<bool> is_decorated() override { return false; }
  Status set_decorations(bool) override { return op("set_decorations"); }
  Result<bool> is_minimized() override { return minimized; }
  // minimized is set before op() runs, so it becomes true even when "minimize" is listed as
  // failing. unminimize() only logs.
  Status minimize() override {
    minimized = true;
    return op("minimize");
  }
  Status unminimize() override { return op("unminimize"); }
  Result<bool> is_maximized() override { return maximized; }
  Status maximize() override { return op("maximize"); }
  Status unmaximize() override { return op("unmaximize"); }
  // The flag flips before op(), so it changes even on failure. maximize() and unmaximize() only
  // log and never touch maximized.
  Status toggle_maximize() override {
    maximized = !maximized;
    return op("toggle_maximize");
  }
  Result<bool> is_fullscreen() override { return false; }
  Status set_fullscreen(bool) override { return op("set_fullscreen"); }
  Result<bool> is_focused() override { return focused; }
  Status set_focus() override { return op("set_focus"); }
  // Inner and outer geometry differ by a one-pixel border: 1280x800 inside 1282x802, and inner
  // position 101,51 inside outer 100,50.
  Result<PhysicalSize> inner_size() override { return PhysicalSize{1280, 800}; }
  Result<PhysicalSize> outer_size() override { return PhysicalSize{1282, 802}; }
  Result<PhysicalPosition> inner_position() override { return PhysicalPosition{101, 51}; }
  Result<PhysicalPosition> outer_position() override { return PhysicalPosition{100, 50}; }
  Status set_inner_size(PhysicalSize) override { return op("set_inner_size"); }
  Status set_outer_position(PhysicalPosition) override { return op("set_outer_position"); }
  Result<double> scale_factor() override { return 1.25; }
  Result<std::vector<hostkit::Monitor>> available_monitors() override { return monitors; }
  // Reports the second monitor (HDMI-1 at 1920,0 with scale 1.5). at() throws if a test shrinks
  // monitors below two entries.
  Result<std::optional<hostkit::Monitor>> current_monitor() override {
    return std::optional<hostkit::Monitor>(monitors.at(1));
  }
  // The first entry (DP-1 at the origin) is the primary.
  Result<std::optional<hostkit::Monitor>> primary_monitor() override {
    return std::optional<hostkit::Monitor>(monitors.at(0));
  }
  Result<PhysicalPosition> cursor_position() override { return PhysicalPosition{640, 20}; }
  Result<bool> is_resizable() override { return resizable; }
  Result<bool> is_closable() override { return true; }
  Result<bool> is_minimizable() override { return true; }
  Result<bool> is_maximizable() override { return true; }
  Result<bool> is_enabled() override { return true; }
  Result<bool> is_always_on_top() override { return false; }
  Status start_dragging() override { return op("start_dragging"); }
  Status close() override { return op("close"); }
};

}  // namespace test
