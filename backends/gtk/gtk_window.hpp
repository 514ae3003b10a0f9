/*
 * Declares the GTK back end's window and its web view as implementations of the hostkit window and
 * web view interfaces. GtkHostWindow owns a GtkWindow and holds its GtkHostWebview through a
 * shared pointer, while the web view keeps a plain reference back to the window that owns it. GTK
 * and WebKit signals reach the window through static callbacks, which keep the cached window
 * state, position, size, theme, colour and pointer press fields up to date and raise window events
 * through the GuiEvents pointer. The alive flag is atomic, so it can be read without a lock from a
 * thread other than the one that changes it.
 */
#pragma once
// A GTK window holding one WebKit web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "shell/gui.hpp"
#include "shell/window.hpp"

namespace gtk {

class GtkHostWindow;

// owner_ is a plain reference, so the owning window must outlive every call on this object, even
// though webview() hands out shared pointers to it.
class GtkHostWebview final : public hostkit::Webview {
 public:
  GtkHostWebview(GtkHostWindow& owner, WebKitWebView* view, std::string label);
  std::string label() const override { return label_; }
  std::string window_label() const override;
  std::string url() const override;
  hostkit::Status eval(const std::string& script) override;
  void eval_confirmed(const std::string& script, std::function<void(bool)> done) override;
  hostkit::Status load_url(const std::string& url) override;
  hostkit::Status set_background_color(hostkit::Rgba color) override;
  hostkit::Result<hostkit::PhysicalPosition> position() override;
  hostkit::Result<hostkit::PhysicalSize> size() override;
  hostkit::Status toggle_devtools() override;

  WebKitWebView* view() const { return view_; }
  // For tests: the colour last given to the web view.
  hostkit::Rgba background_color() const;

 private:
  GtkHostWindow& owner_;
  WebKitWebView* view_;
  std::string label_;
};

// Deriving from enable_shared_from_this lets the window get a shared pointer to itself, which
// works only once the window is already held by a std::shared_ptr.
class GtkHostWindow final : public hostkit::Window,
                            public std::enable_shared_from_this<GtkHostWindow> {
 public:
  // Builds the window (not shown) on the main thread.
  GtkHostWindow(const manifest::WindowSettings& settings, WebKitWebView* view,
                const hostkit::GuiEvents* events);
  ~GtkHostWindow() override;

  void attach_signals();

  std::string label() const override { return label_; }
  // Returns a copy of the shared pointer, so the caller shares ownership of the web view object,
  // but that object still refers back to this window.
  std::shared_ptr<hostkit::Webview> webview() override { return webview_; }

  hostkit::Result<std::string> title() override;
  hostkit::Result<hostkit::Theme> theme() override;
  hostkit::Status set_theme(std::optional<hostkit::Theme> theme) override;
  hostkit::Status set_background_color(hostkit::Rgba color) override;
  hostkit::Result<bool> is_visible() override;
  hostkit::Status show() override;
  hostkit::Status hide() override;
  hostkit::Result<bool> is_decorated() override;
  hostkit::Status set_decorations(bool decorated) override;
  hostkit::Result<bool> is_minimized() override;
  hostkit::Status minimize() override;
  hostkit::Status unminimize() override;
  hostkit::Result<bool> is_maximized() override;
  hostkit::Status maximize() override;
  hostkit::Status unmaximize() override;
  hostkit::Status toggle_maximize() override;
  hostkit::Result<bool> is_fullscreen() override;
  hostkit::Status set_fullscreen(bool fullscreen) override;
  hostkit::Result<bool> is_focused() override;
  hostkit::Status set_focus() override;
  hostkit::Result<hostkit::PhysicalSize> inner_size() override;
  hostkit::Result<hostkit::PhysicalSize> outer_size() override;
  hostkit::Result<hostkit::PhysicalPosition> inner_position() override;
  hostkit::Result<hostkit::PhysicalPosition> outer_position() override;
  hostkit::Status set_inner_size(hostkit::PhysicalSize size) override;
  hostkit::Status set_outer_position(hostkit::PhysicalPosition position) override;
  hostkit::Result<double> scale_factor() override;
  hostkit::Result<std::vector<hostkit::Monitor>> available_monitors() override;
  hostkit::Result<std::optional<hostkit::Monitor>> current_monitor() override;
  hostkit::Result<std::optional<hostkit::Monitor>> primary_monitor() override;
  hostkit::Result<hostkit::PhysicalPosition> cursor_position() override;
  hostkit::Result<bool> is_resizable() override;
  hostkit::Result<bool> is_closable() override;
  hostkit::Result<bool> is_minimizable() override;
  hostkit::Result<bool> is_maximizable() override;
  hostkit::Result<bool> is_enabled() override;
  hostkit::Result<bool> is_always_on_top() override;
  hostkit::Status start_dragging() override;
  hostkit::Status close() override;

  // The desktop announced `theme`: a window without a theme of its own
  // follows it and raises ThemeChanged. Main thread.
  void system_theme_changed(hostkit::Theme theme);

  // Returns the raw toolkit pointer without taking a reference; a caller must not keep it past the
  // window's life.
  GtkWindow* gtk_window() const { return window_; }
  bool alive() const { return alive_; }
  // For tests: the colour last given to the window.
  hostkit::Rgba background_color() const { return window_color_; }
  std::optional<hostkit::Theme> own_theme() const { return own_theme_; }

 private:
  // These are static so they can be handed to GTK and WebKit as plain C callbacks; the gpointer
  // argument is the user data registered with each signal.
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);

  int scale() const;
  // The frame's place on screen; none while the window is not viewable.
  std::optional<hostkit::PhysicalPosition> viewable_frame_position();
  hostkit::Status require_alive() const;
  void emit(const hostkit::WindowEvent& event);

  std::string label_;
  GtkWindow* window_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::shared_ptr<GtkHostWebview> webview_;
  const hostkit::GuiEvents* events_;
  // Starts true and can be read through alive() without a lock.
  std::atomic<bool> alive_{true};
  // These have no initialisers, so every constructor must set all five before any getter reads
  // them.
  bool resizable_, closable_, minimizable_, maximizable_, always_on_top_;
  // Starts with no state bits set, which means not minimised, maximised, fullscreen or focused,
  // until a window-state event reports otherwise.
  GdkWindowState state_ = GdkWindowState(0);
  std::optional<hostkit::PhysicalPosition> last_position_;  // last reported move
  std::optional<hostkit::PhysicalPosition> last_frame_position_;
  std::optional<hostkit::PhysicalSize> last_size_;
  // Empty means the window follows the desktop theme, as system_theme_changed expects; a value
  // means the window keeps its own theme.
  std::optional<hostkit::Theme> own_theme_;
  hostkit::Rgba window_color_;
  // Holds the last button press as its button number, root coordinates and event time, which are
  // the values a GTK move-drag call takes.
  struct Press {
    int button = 0;
    double root_x = 0, root_y = 0;
    guint32 time = 0;
  } last_press_;
  // Together with drag_pending_, this lets a drag that was asked for start only once the pointer
  // moves while a button is still held.
  bool button_held_ = false;
  bool drag_pending_ = false;  // start_dragging asked; waiting for the pointer to move
};

}  // namespace gtk
