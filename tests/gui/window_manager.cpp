/*
 * Asks the X server whether the root window carries the EWMH _NET_SUPPORTING_WM_CHECK property
 * that a running window manager sets.
 */
#include "tests/gui/window_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// True once a window manager has announced itself on the root window.
bool window_manager_running() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Found only when the read succeeds and returns exactly one WINDOW-typed item.
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      count == 1;
  if (data) XFree(data);
  XCloseDisplay(display);
  return found;
}
