/*
 * Implements the GTK host window and the web view it contains. GtkHostWindow owns a GtkWindow, a
 * CSS provider for its background and, through GtkHostWebview, a reference to the WebKitWebView;
 * the constructor applies the window settings, and attach_signals connects the handlers that track
 * state and forward events through GuiEvents. The destroy signal clears alive_, after which every
 * operation fails with kWindowGone. Public operations go through run_on_main so GTK is touched
 * only on the main thread, while eval and eval_confirmed post work without waiting and check a
 * weak_ptr to the window when they run. Window dragging takes three steps: a button press is
 * recorded, start_dragging arms it, and pointer motion past the drag threshold begins the move.
 */
#include "backends/gtk/gtk_window.hpp"

#include <jsc/jsc.h>

#include <cmath>
#include <cstdio>

#include "backends/gtk/main_thread.hpp"
#include "backends/gtk/system_theme.hpp"

namespace gtk {

using hostkit::PhysicalPosition;
using hostkit::PhysicalSize;
using hostkit::Result;
using hostkit::Status;

namespace {

const char kWindowGone[] = "the window has been destroyed";

// Scales 0–255 channels to GDK's 0–1 range, e.g. 128 becomes about 0.502.
GdkRGBA to_gdk(hostkit::Rgba c) {
  return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

// GDK gives monitor rectangles in logical pixels; each is multiplied by the integer scale, e.g. a
// 1920×1080 area at scale 2 becomes 3840×2160 physical pixels.
hostkit::Monitor to_monitor(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  auto position = [scale](const GdkRectangle& r) {
    return PhysicalPosition{r.x * scale, r.y * scale};
  };
  auto size = [scale](const GdkRectangle& r) {
    return PhysicalSize{static_cast<uint32_t>(r.width * scale),
                        static_cast<uint32_t>(r.height * scale)};
  };
  GdkRectangle area, work_area;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work_area);
  hostkit::Monitor m;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  m.position = position(area);
  m.size = size(area);
  m.scale_factor = scale;
  m.work_position = position(work_area);
  m.work_size = size(work_area);
  return m;
}

// On the main thread at once, from any other through the loop.
void run_here_or_on_main(std::function<void()> task) {
  // On the main thread the task runs before this returns; otherwise it runs later and the caller
  // does not wait for it.
  if (on_main_thread())
    task();
  else
    post_to_main(std::move(task));
}

// Takes ownership of the heap callback that eval_confirmed allocated, so it is freed after this
// single call.
void on_confirmation(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // Only a boolean true confirms; an error, a missing value, or any other value such as the string
  // "true" or the number 1 counts as false.
  const bool confirmed = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  (*done)(confirmed);
}

// The window's own background shows where the page is transparent.
void load_window_background(GtkCssProvider* css, hostkit::Rgba c) {
  // The fixed CSS text plus four short numbers fits well within 128 bytes.
  char text[128];
  std::snprintf(text, sizeof text, "window { background-color: rgba(%u,%u,%u,%.4f); }", c.r, c.g,
                c.b, c.a / 255.0);
  // A parse error is not reported; the provider keeps whatever it loaded last.
  gtk_css_provider_load_from_data(css, text, -1, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- web view

GtkHostWebview::GtkHostWebview(GtkHostWindow& owner, WebKitWebView* view, std::string label)
    : owner_(owner), view_(view), label_(std::move(label)) {}

std::string GtkHostWebview::window_label() const { return owner_.label(); }

std::string GtkHostWebview::url() const {
  return run_on_main([&]() -> std::string {
    // A destroyed window answers an empty address rather than an error.
    if (!owner_.alive()) return {};
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  });
}

Status GtkHostWebview::eval(const std::string& script) {
  // Fire and forget: the caller never waits for the page. On the main thread
  // it is handed to the page at once, so a caller that has just checked which
  // page is shown knows where it goes.
  auto alive = owner_.weak_from_this();
  // The view pointer and a copy of the script are captured because the lambda may run after eval
  // has returned; the weak_ptr lets it skip a window that is freed or destroyed by then.
  auto run = [alive, view = view_, script] {
    auto w = alive.lock();
    if (!w || !w->alive()) return;
    // No callback is given, so the script's result is discarded.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  run_here_or_on_main(std::move(run));
  return {};
}

void GtkHostWebview::eval_confirmed(const std::string& script, std::function<void(bool)> done) {
  auto alive = owner_.weak_from_this();
  auto run = [alive, view = view_, script, done = std::move(done)]() mutable {
    auto w = alive.lock();
    // A gone window still answers, with false, so every call of eval_confirmed ends in exactly one
    // call of `done`.
    if (!w || !w->alive()) return done(false);
    // WebKit answers every evaluation, with an error when the page or its
    // process has gone.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, on_confirmation,
                                        new std::function<void(bool)>(std::move(done)));
  };
  run_here_or_on_main(std::move(run));
}

Status GtkHostWebview::load_url(const std::string& url) {
  return run_on_main([&]() -> Status {
    if (!owner_.alive()) return util::make_error(kWindowGone);
    webkit_web_view_load_uri(view_, url.c_str());
    return {};
  });
}

Status GtkHostWebview::set_background_color(hostkit::Rgba color) {
  return run_on_main([&]() -> Status {
    if (!owner_.alive()) return util::make_error(kWindowGone);
    const GdkRGBA rgba = to_gdk(color);
    webkit_web_view_set_background_color(view_, &rgba);
    return {};
  });
}

hostkit::Rgba GtkHostWebview::background_color() const {
  // Each channel is rounded to the nearest step, e.g. 0.5 × 255 = 127.5 becomes 128.
  return run_on_main([&] {
    GdkRGBA rgba;
    webkit_web_view_get_background_color(view_, &rgba);
    return hostkit::Rgba{static_cast<uint8_t>(std::lround(rgba.red * 255)),
                         static_cast<uint8_t>(std::lround(rgba.green * 255)),
                         static_cast<uint8_t>(std::lround(rgba.blue * 255)),
                         static_cast<uint8_t>(std::lround(rgba.alpha * 255))};
  });
}

Result<PhysicalPosition> GtkHostWebview::position() {
  return PhysicalPosition{0, 0};  // the web view fills its window
}

// Reuses the window's inner size, including its check that the window is still alive.
Result<PhysicalSize> GtkHostWebview::size() { return owner_.inner_size(); }

Status GtkHostWebview::toggle_devtools() {
  return run_on_main([&]() -> Status {
    if (!owner_.alive()) return util::make_error(kWindowGone);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // An open inspector is either docked or in a window of its own (it has a web view then);
    // either state closes it, otherwise it is shown.
    if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
      webkit_web_inspector_close(inspector);
    else
      webkit_web_inspector_show(inspector);
    return {};
  });
}

// ---------------------------------------------------------------- window

GtkHostWindow::GtkHostWindow(const manifest::WindowSettings& s, WebKitWebView* view,
                             const hostkit::GuiEvents* events)
    : label_(s.label),
      events_(events),
      resizable_(s.resizable),
      closable_(s.closable),
      minimizable_(s.minimizable),
      maximizable_(s.maximizable),
      always_on_top_(s.alwaysOnTop) {
  // ref_sink gives this object a reference of its own, released in the destructor, so window_
  // stays a valid object even after GTK destroys the window; alive_ records the destruction.
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, s.title.c_str());
  gtk_window_set_decorated(window_, s.decorations);
  gtk_window_set_resizable(window_, s.resizable);
  gtk_window_set_deletable(window_, s.closable);
  gtk_window_set_keep_above(window_, s.alwaysOnTop);
  gtk_window_set_keep_below(window_, s.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window_, s.skipTaskbar);
  gtk_window_set_accept_focus(window_, s.focusable);
  gtk_window_set_focus_on_map(window_, s.focus);
  // Settings sizes are logical pixels, passed to GTK unchanged.
  gtk_window_set_default_size(window_, static_cast<int>(s.width), static_cast<int>(s.height));
  // Geometry hints are set only when at least one limit is given.
  if (s.minWidth || s.minHeight || s.maxWidth || s.maxHeight) {
    GdkGeometry hints{};
    int mask = 0;
    if (s.minWidth || s.minHeight) {
      hints.min_width = static_cast<int>(s.minWidth.value_or(0));
      hints.min_height = static_cast<int>(s.minHeight.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (s.maxWidth || s.maxHeight) {
      // A missing maximum on one axis becomes G_MAXSHORT, leaving that axis unbounded in practice;
      // a missing minimum becomes 0.
      hints.max_width = static_cast<int>(s.maxWidth.value_or(G_MAXSHORT));
      hints.max_height = static_cast<int>(s.maxHeight.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }
  // An explicit position is used only when both x and y are given; one alone falls through to
  // centring.
  if (s.x && s.y) {
    gtk_window_move(window_, static_cast<int>(*s.x), static_cast<int>(*s.y));
  } else if (s.center) {
    // Centred on the primary monitor now, so a restored position set later
    // simply replaces it.
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // With no primary monitor reported, the first monitor is used; with no monitors, the window is
    // not moved.
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
      monitor = gdk_display_get_monitor(display, 0);
    if (monitor) {
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // For example, a 1920-wide monitor at x = 0 and an 800-wide window give x = (1920 − 800) / 2
      // = 560.
      gtk_window_move(window_, area.x + (area.width - static_cast<int>(s.width)) / 2,
                      area.y + (area.height - static_cast<int>(s.height)) / 2);
    }
  }

  // Added at application priority so the background loaded by load_window_background wins over the
  // theme's.
  css_ = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                 GTK_STYLE_PROVIDER(css_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // own_theme_ is set only when the settings name a theme; otherwise the window follows the system
  // theme.
  if (s.theme) {
    own_theme_ = s.theme;
    apply_theme_preference(s.theme);
  }

  // The web view object keeps a reference to this window, so it must not outlive it.
  webview_ = std::make_shared<GtkHostWebview>(*this, view, s.label);
  // Sinks the view's floating reference into one owned here, which the destructor releases; the
  // container takes a reference of its own.
  g_object_ref_sink(view);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  // Both the window's CSS and the web view are given the colour, so a transparent page shows it.
  if (s.backgroundColor) {
    load_window_background(css_, *s.backgroundColor);
    window_color_ = *s.backgroundColor;
    const GdkRGBA rgba = to_gdk(*s.backgroundColor);
    webkit_web_view_set_background_color(view, &rgba);
  }
  if (s.maximized) gtk_window_maximize(window_);
  if (s.fullscreen) gtk_window_fullscreen(window_);
}

// Releases exactly the references taken in the constructor; the view's unref balances the ref_sink
// there.
GtkHostWindow::~GtkHostWindow() {
  if (css_) g_object_unref(css_);
  if (webview_) g_object_unref(webview_->view());
  if (window_) g_object_unref(window_);
}

// Every handler receives a raw `this`, so this is called once the object sits in its shared_ptr,
// and the object must live as long as the widgets can emit.
void GtkHostWindow::attach_signals() {
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(webview_->view(), "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(webview_->view(), "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(webview_->view(), "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(webview_->view(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(webview_->view(), "web-process-terminated",
                   G_CALLBACK(on_web_process_terminated), this);
}

// GTK's integer factor between logical and physical pixels, e.g. 2 on a high-density display.
int GtkHostWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

Status GtkHostWindow::require_alive() const {
  if (!alive_) return util::make_error(kWindowGone);
  return {};
}

// Does nothing when no events are set or no window_event callback is given.
void GtkHostWindow::emit(const hostkit::WindowEvent& event) {
  if (events_ && events_->window_event) events_->window_event(*this, event);
}

gboolean GtkHostWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  // Read back what GTK reports, in physical pixels. A window that is not
  // viewable (minimized, hidden) has no place on screen to report: GTK then
  // answers the position it would ask for, often 0,0.
  auto position = self->viewable_frame_position();
  // Both values are compared with the last ones sent, so a configure that changes only the size
  // emits only Resized.
  auto size = self->inner_size();
  // A position that cannot be read (window not viewable) emits no Moved and keeps the last one.
  if (position && self->last_position_ != *position) {
    self->last_position_ = *position;
    self->emit({hostkit::WindowEvent::Kind::Moved, *position, {}});
  }
  if (size && self->last_size_ != *size) {
    self->last_size_ = *size;
    self->emit({hostkit::WindowEvent::Kind::Resized, {}, *size});
  }
  // FALSE lets GTK's own handling of the event go on.
  return FALSE;
}

gboolean GtkHostWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  self->emit({hostkit::WindowEvent::Kind::CloseRequested, {}, {}});
  return FALSE;  // go on and destroy the window
}

void GtkHostWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  // Destroyed is emitted while alive_ is still true; window_destroyed follows with the label after
  // the window is marked gone.
  self->emit({hostkit::WindowEvent::Kind::Destroyed, {}, {}});
  self->alive_ = false;
  if (self->events_ && self->events_->window_destroyed)
    self->events_->window_destroyed(self->label_);
}

gboolean GtkHostWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Kept for is_minimized and is_fullscreen.
  static_cast<GtkHostWindow*>(data)->state_ = event->new_window_state;
  return FALSE;
}

gboolean GtkHostWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Remembered for start_dragging, which the page asks for after the press.
  auto* self = static_cast<GtkHostWindow*>(data);
  // A non-zero button marks that a press has been seen, which start_dragging requires; the root
  // coordinates and time are what the move starts from.
  self->last_press_ = {static_cast<int>(event->button), event->x_root, event->y_root, event->time};
  self->button_held_ = true;
  // A new press disarms any drag armed for an earlier one.
  self->drag_pending_ = false;
  return FALSE;
}

gboolean GtkHostWindow::on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  // A release ends both the press and any armed drag, so a later start_dragging arms nothing.
  self->button_held_ = false;
  self->drag_pending_ = false;
  return FALSE;
}

gboolean GtkHostWindow::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  // The move starts only once the pointer has left the drag threshold, as a
  // title bar's does: a press that is a click (or half of a double click)
  // must reach the page, not the window manager.
  auto* self = static_cast<GtkHostWindow*>(data);
  // Proceeds only while a drag is armed and the same button is still held.
  if (!self->drag_pending_ || !self->button_held_) return FALSE;
  const Press& press = self->last_press_;
  if (!gtk_drag_check_threshold(widget, static_cast<int>(press.root_x),
                                static_cast<int>(press.root_y), static_cast<int>(event->x_root),
                                static_cast<int>(event->y_root)))
    return FALSE;
  // Disarmed first, so further motion events do not start a second move.
  self->drag_pending_ = false;
  self->button_held_ = false;  // the window manager has the pointer now
  // The move starts from the press's place, not the current pointer, so the window keeps the
  // offset where it was grabbed.
  gtk_window_begin_move_drag(self->window_, press.button, static_cast<int>(press.root_x),
                             static_cast<int>(press.root_y), event->time);
  return FALSE;
}

void GtkHostWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  using Kind = hostkit::PageLoadEvent::Kind;
  std::optional<Kind> kind;
  // Other load events (such as a redirect) leave `kind` empty and report nothing.
  if (load == WEBKIT_LOAD_STARTED) kind = Kind::Started;
  if (load == WEBKIT_LOAD_COMMITTED) kind = Kind::Committed;
  if (load == WEBKIT_LOAD_FINISHED) kind = Kind::Finished;
  if (!kind || !self->events_ || !self->events_->page_load) return;
  const char* uri = webkit_web_view_get_uri(view);
  // A page with no address yet is reported with an empty URL.
  self->events_->page_load(*self->webview_, hostkit::PageLoadEvent{*kind, uri ? uri : ""});
}

void GtkHostWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                              gpointer data) {
  auto* self = static_cast<GtkHostWindow*>(data);
  // Reported only while the window is alive, so a web process ending during teardown is not
  // announced.
  if (self->alive_ && self->events_ && self->events_->page_process_gone)
    self->events_->page_process_gone(*self->webview_);
}

// Window operations: every one runs on the main thread.

Result<std::string> GtkHostWindow::title() {
  return run_on_main([&]() -> Result<std::string> {
    if (auto s = require_alive(); !s) return s.error();
    const char* t = gtk_window_get_title(window_);
    return std::string(t ? t : "");
  });
}

Result<hostkit::Theme> GtkHostWindow::theme() {
  return run_on_main([&]() -> Result<hostkit::Theme> {
    if (auto s = require_alive(); !s) return s.error();
    // A window with its own theme answers it; otherwise the current system theme.
    return own_theme_.value_or(system_theme());
  });
}

Status GtkHostWindow::set_theme(std::optional<hostkit::Theme> theme) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // An empty `theme` clears the window's choice, and the window follows the system theme again.
    own_theme_ = theme;
    apply_theme_preference(theme);
    return {};
  });
}

void GtkHostWindow::system_theme_changed(hostkit::Theme theme) {
  // A window with its own theme ignores system changes; a destroyed one emits nothing.
  if (!alive_ || own_theme_) return;
  emit({hostkit::WindowEvent::Kind::ThemeChanged, {}, {}, theme});
}

Status GtkHostWindow::set_background_color(hostkit::Rgba c) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // Only the window's CSS changes here; the web view's background is set separately through
    // GtkHostWebview.
    load_window_background(css_, c);
    window_color_ = c;
    return {};
  });
}

Result<bool> GtkHostWindow::is_visible() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
  });
}

Status GtkHostWindow::show() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  });
}

Status GtkHostWindow::hide() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  });
}

Result<bool> GtkHostWindow::is_decorated() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    return static_cast<bool>(gtk_window_get_decorated(window_));
  });
}

Status GtkHostWindow::set_decorations(bool decorated) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_window_set_decorated(window_, decorated);
    return {};
  });
}

Result<bool> GtkHostWindow::is_minimized() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    // Read from the state the last window-state-event reported.
    return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

Status GtkHostWindow::minimize() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_window_iconify(window_);
    return {};
  });
}

Status GtkHostWindow::unminimize() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_window_deiconify(window_);
    return {};
  });
}

Result<bool> GtkHostWindow::is_maximized() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    // Asks GTK directly rather than the recorded state_.
    return static_cast<bool>(gtk_window_is_maximized(window_));
  });
}

Status GtkHostWindow::maximize() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_window_maximize(window_);
    return {};
  });
}

Status GtkHostWindow::unmaximize() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    gtk_window_unmaximize(window_);
    return {};
  });
}

Status GtkHostWindow::toggle_maximize() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // Chooses the direction from GTK's current answer, so a call flips whatever state the window
    // is in.
    if (gtk_window_is_maximized(window_))
      gtk_window_unmaximize(window_);
    else
      gtk_window_maximize(window_);
    return {};
  });
}

Result<bool> GtkHostWindow::is_fullscreen() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
}

Status GtkHostWindow::set_fullscreen(bool fullscreen) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    if (fullscreen)
      gtk_window_fullscreen(window_);
    else
      gtk_window_unfullscreen(window_);
    return {};
  });
}

Result<bool> GtkHostWindow::is_focused() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    return static_cast<bool>(gtk_window_is_active(window_));
  });
}

Status GtkHostWindow::set_focus() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // Presenting shows the window if needed, raises it and asks for focus.
    gtk_window_present(window_);
    return {};
  });
}

Result<PhysicalSize> GtkHostWindow::inner_size() {
  return run_on_main([&]() -> Result<PhysicalSize> {
    if (auto s = require_alive(); !s) return s.error();
    int w = 0, h = 0;
    // gtk_window_get_size gives logical pixels; e.g. 800×600 at scale 2 becomes 1600×1200.
    gtk_window_get_size(window_, &w, &h);
    const int k = scale();
    return PhysicalSize{static_cast<uint32_t>(w * k), static_cast<uint32_t>(h * k)};
  });
}

Result<PhysicalSize> GtkHostWindow::outer_size() {
  return run_on_main([&]() -> Result<PhysicalSize> {
    if (auto s = require_alive(); !s) return s.error();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    const int k = scale();
    // Frame extents include the window manager's decorations; before the window is realised there
    // is no GdkWindow, and the client size is used instead.
    if (gdk) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalSize{static_cast<uint32_t>(frame.width * k),
                          static_cast<uint32_t>(frame.height * k)};
    }
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    return PhysicalSize{static_cast<uint32_t>(w * k), static_cast<uint32_t>(h * k)};
  });
}

Result<PhysicalPosition> GtkHostWindow::inner_position() {
  return run_on_main([&]() -> Result<PhysicalPosition> {
    if (auto s = require_alive(); !s) return s.error();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    int x = 0, y = 0;
    // A visible window reports where its client area is on screen; a hidden one reports the
    // position GTK would request.
    if (gdk && gtk_widget_get_visible(GTK_WIDGET(window_)))
      gdk_window_get_origin(gdk, &x, &y);
    else
      gtk_window_get_position(window_, &x, &y);
    return PhysicalPosition{x * scale(), y * scale()};
  });
}

// Not wrapped in run_on_main, so its callers run on the main thread; it also records
// last_frame_position_ for outer_position to use once the window is off screen.
std::optional<PhysicalPosition> GtkHostWindow::viewable_frame_position() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || !gdk_window_is_viewable(gdk)) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  last_frame_position_ = PhysicalPosition{frame.x * scale(), frame.y * scale()};
  return last_frame_position_;
}

Result<PhysicalPosition> GtkHostWindow::outer_position() {
  return run_on_main([&]() -> Result<PhysicalPosition> {
    if (auto s = require_alive(); !s) return s.error();
    if (auto on_screen = viewable_frame_position()) return *on_screen;
    // Off screen: where the frame last was, or before the first showing
    // the position the window will ask for.
    if (last_frame_position_) return *last_frame_position_;
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return PhysicalPosition{x * scale(), y * scale()};
  });
}

Status GtkHostWindow::set_inner_size(PhysicalSize size) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    const int k = scale();
    // Integer division rounds down with a floor of 1, e.g. 1601 at scale 2 gives 800, and 1 at
    // scale 2 gives 1 rather than 0.
    const int w = std::max(1, static_cast<int>(size.width) / k);
    const int h = std::max(1, static_cast<int>(size.height) / k);
    gtk_window_resize(window_, w, h);
    // A hidden window also gets this as its default size, so the first showing uses it.
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_window_set_default_size(window_, w, h);
    return {};
  });
}

Status GtkHostWindow::set_outer_position(PhysicalPosition position) {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    const int k = scale();
    // Division truncates toward zero, e.g. x = −3 at scale 2 gives −1.
    gtk_window_move(window_, position.x / k, position.y / k);
    last_frame_position_.reset();  // until shown, the position asked for
    return {};
  });
}

Result<double> GtkHostWindow::scale_factor() {
  return run_on_main([&]() -> Result<double> {
    if (auto s = require_alive(); !s) return s.error();
    return static_cast<double>(scale());
  });
}

Result<std::vector<hostkit::Monitor>> GtkHostWindow::available_monitors() {
  return run_on_main([&]() -> Result<std::vector<hostkit::Monitor>> {
    // Needs no live window, so monitors can be listed even after the window is destroyed.
    GdkDisplay* display = gdk_display_get_default();
    std::vector<hostkit::Monitor> out;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      out.push_back(to_monitor(gdk_display_get_monitor(display, i)));
    return out;
  });
}

Result<std::optional<hostkit::Monitor>> GtkHostWindow::current_monitor() {
  return run_on_main([&]() -> Result<std::optional<hostkit::Monitor>> {
    if (auto s = require_alive(); !s) return s.error();
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // A window not yet realised has no GdkWindow and so no monitor; the answer is then empty
    // rather than an error.
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
    if (!monitor) return std::optional<hostkit::Monitor>{};
    return std::optional<hostkit::Monitor>(to_monitor(monitor));
  });
}

Result<std::optional<hostkit::Monitor>> GtkHostWindow::primary_monitor() {
  return run_on_main([&]() -> Result<std::optional<hostkit::Monitor>> {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    // Empty when the display names no primary monitor.
    if (!monitor) return std::optional<hostkit::Monitor>{};
    return std::optional<hostkit::Monitor>(to_monitor(monitor));
  });
}

Result<PhysicalPosition> GtkHostWindow::cursor_position() {
  return run_on_main([&]() -> Result<PhysicalPosition> {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Without a pointer device there is no position to give, so this returns an error.
    if (!pointer) return util::make_error("no pointer device");
    int x = 0, y = 0;
    // The screen position in logical pixels, scaled by this window's factor.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return PhysicalPosition{x * scale(), y * scale()};
  });
}

// These four and is_always_on_top answer the values stored from the settings at construction, with
// no main-thread hop and no check that the window is alive.
Result<bool> GtkHostWindow::is_resizable() { return resizable_; }
Result<bool> GtkHostWindow::is_closable() { return closable_; }
Result<bool> GtkHostWindow::is_minimizable() { return minimizable_; }
Result<bool> GtkHostWindow::is_maximizable() { return maximizable_; }
Result<bool> GtkHostWindow::is_enabled() {
  return run_on_main([&]() -> Result<bool> {
    if (auto s = require_alive(); !s) return s.error();
    return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(window_)));
  });
}
Result<bool> GtkHostWindow::is_always_on_top() { return always_on_top_; }

Status GtkHostWindow::start_dragging() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // GDK numbers buttons from 1, so 0 means no press has been recorded yet.
    if (last_press_.button == 0) return util::make_error("no pointer press to drag with");
    // Armed here, started by the pointer's motion (on_motion); a released
    // button means the press is over and there is nothing to drag.
    drag_pending_ = button_held_;
    // Success even when nothing was armed because the button had already been released.
    return {};
  });
}

Status GtkHostWindow::close() {
  return run_on_main([&]() -> Status {
    if (auto s = require_alive(); !s) return s;
    // Closing sends delete-event as a user's close would, so CloseRequested and then the destroy
    // handlers follow.
    gtk_window_close(window_);
    return {};
  });
}

}  // namespace gtk
