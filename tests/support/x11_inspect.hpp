#pragma once
// Looking at another process's windows from the X server, as a user sees them.

#include <chrono>
#include <optional>
#include <string>

namespace testing_support {

struct XWindowInfo {
  unsigned long id = 0;
  std::string title;
  bool mapped = false;  // viewable
  int x = 0, y = 0;     // root coordinates of the client area
  int width = 0, height = 0;
  std::optional<bool> decorated;  // from _MOTIF_WM_HINTS, when set
  int min_width = 0, min_height = 0;
};

// The first top-level-ish window whose title equals `title`, if any.
std::optional<XWindowInfo> find_x_window(const std::string& title);

// Waits until a window with that title exists and is viewable.
std::optional<XWindowInfo> wait_for_mapped_window(const std::string& title,
                                                  std::chrono::milliseconds timeout);

// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW).
bool request_close(unsigned long window);

}  // namespace testing_support
