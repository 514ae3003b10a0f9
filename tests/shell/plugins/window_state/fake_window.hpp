/*
 * Each query answers from its public field unless its method name is in `failing`, and queries are
 * never recorded. Each state change goes through `act`, which first appends the formatted call to
 * `calls` and then either fails or applies the change. A test therefore sets fields and `failing`,
 * runs the code under test, and reads `calls` afterwards, failed attempts included. Moves and
 * resizes call `on_moved` or `on_resized` only after they succeed. Methods the geometry code is
 * not expected to use throw instead of answering.
 */
#pragma once
// A scripted window for the geometry tests: holds its state in plain fields,
// records every call that changes it, fails the operations named in
// `failing`, and can report its own changes back at once, as a back end
// that delivers window events synchronously would.

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace hostkit::testing {

class FakeWindow : public hostkit::Window {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  // State the queries answer from.
  hostkit::PhysicalSize size{1360, 860};
  hostkit::PhysicalPosition position{280, 110};
  // All flags start false, so a fresh window is hidden and undecorated, and is neither maximized,
  // minimized nor fullscreen.
  bool maximized = false, minimized = false, visible = false, decorated = false, fullscreen = false;
  // One monitor by default gives primary_monitor an answer; a test clears the list to cover the
  // case with no monitor.
  std::vector<hostkit::Monitor> monitors{{"one", {0, 0}, {1920, 1080}, 1.0}};

  // Operations (by method name) that fail, and the calls that changed state.
  std::set<std::string> failing;
  // Entries keep call order and carry their arguments inline, for example
  // "set_inner_size(800,600)"; calls that failed are listed too.
  std::vector<std::string> calls;

  // Called after each successful move or resize the window makes itself.
  std::function<void(hostkit::PhysicalPosition)> on_moved;
  // Invoked synchronously inside the setter after the field has been updated, so a handler that
  // queries the window already sees the new value.
  std::function<void(hostkit::PhysicalSize)> on_resized;

  std::string label() const override { return label_; }

  // Answers `visible` unless "is_visible" is in failing; every query below follows the same
  // pattern under its own method name.
  hostkit::Result<bool> is_visible() override { return query("is_visible", visible); }
  hostkit::Result<bool> is_decorated() override { return query("is_decorated", decorated); }
  hostkit::Result<bool> is_minimized() override { return query("is_minimized", minimized); }
  hostkit::Result<bool> is_maximized() override { return query("is_maximized", maximized); }
  hostkit::Result<bool> is_fullscreen() override { return query("is_fullscreen", fullscreen); }
  hostkit::Result<hostkit::PhysicalSize> inner_size() override { return query("inner_size", size); }
  hostkit::Result<hostkit::PhysicalPosition> outer_position() override {
    return query("outer_position", position);
  }
  hostkit::Result<std::vector<hostkit::Monitor>> available_monitors() override {
    return query("available_monitors", monitors);
  }
  // The first monitor of the list is the primary one.
  hostkit::Result<std::optional<hostkit::Monitor>> primary_monitor() override {
    std::optional<hostkit::Monitor> primary;
    if (!monitors.empty()) primary = monitors.front();
    // The copy is taken before the failure check. An empty list therefore answers an empty
    // optional rather than an error, and "primary_monitor" in failing gives an error even when
    // monitors exist.
    return query("primary_monitor", primary);
  }

  hostkit::Status show() override {
    return act("show", [&] { visible = true; });
  }
  hostkit::Status set_focus() override {
    // Changes no state but is still recorded, so a test can check that focus was requested.
    return act("set_focus", [] {});
  }
  hostkit::Status set_decorations(bool on) override {
    // Recorded as, for example, "set_decorations(true)", but failing is matched against the bare
    // name "set_decorations", so one entry covers both flag values.
    return act("set_decorations(" + flag(on) + ")", [&] { decorated = on; });
  }
  hostkit::Status maximize() override {
    return act("maximize", [&] { maximized = true; });
  }
  hostkit::Status unmaximize() override {
    return act("unmaximize", [&] { maximized = false; });
  }
  hostkit::Status minimize() override {
    return act("minimize", [&] { minimized = true; });
  }
  hostkit::Status unminimize() override {
    return act("unminimize", [&] { minimized = false; });
  }
  hostkit::Status set_fullscreen(bool on) override {
    return act("set_fullscreen(" + flag(on) + ")", [&] { fullscreen = on; });
  }
  hostkit::Status set_inner_size(hostkit::PhysicalSize s) override {
    auto status =
        act("set_inner_size(" + std::to_string(s.width) + "," + std::to_string(s.height) + ")",
            [&] { size = s; });
    // The callback receives the requested size and is skipped when the resize failed; the same
    // holds for moves below.
    if (status && on_resized) on_resized(s);
    return status;
  }
  hostkit::Status set_outer_position(hostkit::PhysicalPosition p) override {
    auto status = act("set_outer_position(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")",
                      [&] { position = p; });
    if (status && on_moved) on_moved(p);
    return status;
  }

  // Not used by the geometry code: every call fails loudly.
  std::shared_ptr<hostkit::Webview> webview() override { return nullptr; }
  hostkit::Result<std::string> title() override { return unused(); }
  hostkit::Result<hostkit::Theme> theme() override { return unused(); }
  hostkit::Status set_theme(std::optional<hostkit::Theme>) override { return unused(); }
  hostkit::Status set_background_color(hostkit::Rgba) override { return unused(); }
  hostkit::Status hide() override { return unused(); }
  hostkit::Status toggle_maximize() override { return unused(); }
  hostkit::Result<bool> is_focused() override { return unused(); }
  hostkit::Result<hostkit::PhysicalSize> outer_size() override { return unused(); }
  hostkit::Result<hostkit::PhysicalPosition> inner_position() override { return unused(); }
  hostkit::Result<double> scale_factor() override { return unused(); }
  hostkit::Result<std::optional<hostkit::Monitor>> current_monitor() override { return unused(); }
  hostkit::Result<hostkit::PhysicalPosition> cursor_position() override { return unused(); }
  hostkit::Result<bool> is_resizable() override { return unused(); }
  hostkit::Result<bool> is_closable() override { return unused(); }
  hostkit::Result<bool> is_minimizable() override { return unused(); }
  hostkit::Result<bool> is_maximizable() override { return unused(); }
  hostkit::Result<bool> is_enabled() override { return unused(); }
  hostkit::Result<bool> is_always_on_top() override { return unused(); }
  hostkit::Status start_dragging() override { return unused(); }
  hostkit::Status close() override { return unused(); }

 private:
  static std::string flag(bool on) { return on ? "true" : "false"; }

  template <class T>
  hostkit::Result<T> query(const std::string& name, const T& value) {
    // Returns the error without using value; the message is the operation name followed by "
    // failed".
    if (failing.count(name)) return util::make_error(name + " failed");
    return value;
  }

  hostkit::Status act(const std::string& call, const std::function<void()>& change) {
    calls.push_back(call);
    // The call is cut at its first parenthesis, so "set_outer_position(1,2)" gives
    // "set_outer_position". "show" has no parenthesis, so find returns npos and substr keeps the
    // whole string.
    const std::string name = call.substr(0, call.find('('));
    if (failing.count(name)) return util::make_error(name + " failed");
    change();
    return {};
  }

  // Throws std::logic_error, so the declared return is never produced and any unexpected call
  // fails the test at once.
  util::Error unused() { throw std::logic_error("unexpected window call"); }

  std::string label_;
};

}  // namespace hostkit::testing
