#pragma once
// What a window test of the program needs around it: a private X display
// (Xvfb, with openbox when the test needs a window manager), private user
// folders, and the program started inside them.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch_files.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {

using namespace std::chrono_literals;

inline constexpr char kWindowTitle[] = "岚舟分镜";
inline constexpr char kIdentifier[] = "film.lorivex.desktop";

// A 1920x1080 Xvfb display of its own, so tests in different processes never
// share a screen or a window manager. While it lives, DISPLAY names it in
// this process too (for the X inspection helpers).
class PrivateDisplay {
 public:
  enum class WindowManager { kNone, kOpenbox };
  explicit PrivateDisplay(WindowManager wm = WindowManager::kNone);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ready() const { return problem_.empty(); }
  // Why the display is not ready (empty when it is).
  const std::string& problem() const { return problem_; }
  const std::string& name() const { return name_; }

 private:
  bool start(WindowManager wm);
  void stop();

  pid_t server_ = -1;
  std::unique_ptr<testing_support::ChildProcess> window_manager_;
  std::string name_;
  std::optional<std::string> previous_display_;
  std::string problem_;
};

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and XDG_CACHE_HOME
// as fresh private folders, so locks, sockets and files of one test never
// meet another's.
class UserFolders {
 public:
  UserFolders();
  std::string home() const { return (root_ / "home").string(); }
  std::string config() const { return (root_ / "config").string(); }
  std::string data() const { return (root_ / "data").string(); }
  std::string runtime() const { return (root_ / "run").string(); }
  // Left for the program to create.
  std::string cache() const { return (root_ / "cache").string(); }
  std::string root() const { return root_.path().string(); }
  // The geometry file of the program.
  std::string window_state_file() const;
  std::map<std::string, std::string> environment() const;

 private:
  test_files::ScratchFolder root_;
};

// Starts `program` (the test build of the host by default) with `args`, in
// `folders` and on the current DISPLAY, with the page's console on stdout.
std::unique_ptr<testing_support::ChildProcess> launch(
    const UserFolders& folders, std::vector<std::string> args = {},
    std::map<std::string, std::string> extra_env = {}, std::string program = "");

std::string fixture_program();

// Launches the program in `folders` and waits until its page has loaded and
// its window is shown, which `window` then describes.
std::unique_ptr<testing_support::ChildProcess> launch_until_shown(
    const UserFolders& folders, testing_support::XWindowInfo& window);

// The colour of one pixel of the screen.
struct Pixel {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
std::optional<Pixel> screen_pixel(int x, int y);

// A point where the window's own background shows: the test front end
// paints the upper half of its page and leaves the lower half transparent.
// Waits until the page has painted (nullopt when it never does).
struct ScreenPoint {
  int x = 0, y = 0;
};
std::optional<ScreenPoint> wait_for_clear_half(const testing_support::XWindowInfo& window);

// Asks the window manager to maximize, minimize or (un)fullscreen a window,
// as its title bar or a key would.
void maximize(unsigned long window);
void minimize(unsigned long window);
void set_fullscreen(unsigned long window, bool fullscreen);

// The processes that run the program's pages (WebKit's web processes),
// found below `program` in the process tree.
std::vector<pid_t> web_processes(pid_t program);

// Processes stopped with SIGSTOP, let go on again (SIGCONT) at the latest
// when this ends, so none is left behind stopped.
class FrozenProcesses {
 public:
  FrozenProcesses() = default;
  FrozenProcesses(const FrozenProcesses&) = delete;
  FrozenProcesses& operator=(const FrozenProcesses&) = delete;
  ~FrozenProcesses() { thaw(); }
  // Stops `pid` unless it is stopped already.
  void freeze(pid_t pid);
  void thaw();
  bool empty() const { return pids_.empty(); }

 private:
  std::set<pid_t> pids_;
};

// How often `part` occurs in `text`.
size_t count(const std::string& text, const std::string& part);

// Lines the test front end logs.
inline std::string fixture_line(const std::string& text) { return "lx-fixture " + text; }

}  // namespace host_testing
