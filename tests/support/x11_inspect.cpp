/*
 * Finds another process's window on the X server by its exact title and reads what a user would
 * see of it: whether it is viewable, its position and size, its decoration hint and its minimum
 * size. It can also ask that window to close. Each call opens and closes its own display
 * connection. While it looks, it installs an error handler that swallows errors, because windows
 * can vanish during a tree walk. wait_for_mapped_window polls find_x_window until the window is
 * viewable.
 */
#include "tests/support/x11_inspect.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace testing_support {
namespace {

// Prefers the UTF-8 _NET_WM_NAME property, reading up to 1024 32-bit units, and falls back to the
// legacy WM_NAME through XFetchName. It yields nullopt when neither property is set.
std::optional<std::string> window_title(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    std::string title = name;
    XFree(name);
    return title;
  }
  return std::nullopt;
}

// Depth-first from w, returning the first match in tree order. A window that vanishes makes
// XQueryTree fail, which counts as no match in that subtree; 0 means not found.
Window search(Display* d, Window w, const std::string& title) {
  if (auto t = window_title(d, w); t && *t == title) return w;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = search(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// Windows of another process may go while they are looked at; the error that
// brings is no fault of the test (Xlib's own handler would end the process).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<XWindowInfo> find_x_window(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  // The old handler is kept so it can be restored before the connection closes.
  const auto previous_handler = XSetErrorHandler(ignore_x_error);
  std::optional<XWindowInfo> info;
  if (Window w = search(d, DefaultRootWindow(d), title)) {
    XWindowInfo out;
    out.id = w;
    out.title = title;
    XWindowAttributes attrs;
    // If the window vanished after it was found, the geometry fields keep their zero defaults.
    if (XGetWindowAttributes(d, w, &attrs)) {
      out.mapped = attrs.map_state == IsViewable;
      out.width = attrs.width;
      out.height = attrs.height;
      Window child;
      // Translating the origin (0, 0) of w into root coordinates gives the client area's position
      // even when a frame window is its parent.
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &out.x, &out.y, &child);
    }
    Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Five units are read, and at least three are needed because the decorations value is the
    // third. Xlib returns 32-bit properties as an array of long.
    if (XGetWindowProperty(d, w, motif, 0, 5, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count >= 3) {
      const auto* hints = reinterpret_cast<unsigned long*>(data);
      if (hints[0] & 2) out.decorated = hints[2] != 0;  // MWM_HINTS_DECORATIONS
    }
    if (data) XFree(data);
    XSizeHints size_hints;
    long supplied = 0;
    // The minimum size is reported only when the PMinSize flag says it was set; otherwise it stays
    // 0 × 0.
    if (XGetWMNormalHints(d, w, &size_hints, &supplied) && (size_hints.flags & PMinSize)) {
      out.min_width = size_hints.min_width;
      out.min_height = size_hints.min_height;
    }
    info = out;
  }
  XSync(d, False);  // errors of this look arrive before the handler goes back
  XSetErrorHandler(previous_handler);
  XCloseDisplay(d);
  return info;
}

// Sends WM_PROTOCOLS with WM_DELETE_WINDOW straight to the window with no event mask, so it
// reaches the client that created it. The result only tells whether the event was sent, not
// whether the window closed.
bool request_close(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

// Each poll opens a fresh display connection through find_x_window, then sleeps 25 ms.
std::optional<XWindowInfo> wait_for_mapped_window(const std::string& title,
                                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto info = find_x_window(title); info && info->mapped) return info;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::nullopt;
}

}  // namespace testing_support
