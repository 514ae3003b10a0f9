/*
 * Builds what a window test of the program runs inside: a private Xvfb server, optionally with
 * openbox, whose name this process exports as DISPLAY; private user folders; and the program
 * launched into both. The X helpers (pixels, window-manager requests, minimizing) each open the
 * display named by DISPLAY, so they only reach the private server while a PrivateDisplay lives.
 * launch copies that DISPLAY into the child's environment along with the folders' variables.
 * web_processes snapshots /proc to find the program's WebKit descendants, and FrozenProcesses
 * keeps the pids it stopped so thaw can resume each one.
 */
#include "tests/host/program_session.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace host_testing {
namespace {

// Starts Xvfb on the first free display number; the server writes the
// number to `-displayfd` once it accepts clients.
pid_t start_xvfb(std::string& name) {
  // The pipe carries the display number from Xvfb to this process; only the read end is
  // close-on-exec, because the write end's number is handed to Xvfb and must survive exec.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(fds[1]);  // no allocation after fork
  const pid_t pid = ::fork();
  // In the child, stdin, stdout and stderr go to /dev/null so the server's messages never mix with
  // test output; if exec fails the child exits with 127.
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // -noreset: without it the server resets when its last client leaves,
    // and a program started right after one that ended finds no display.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Reads one byte at a time until a newline, end of file or the 20 s deadline, retrying every 100
  // ms of silence; for example, "5\n" from the server gives the name ":5".
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  // No number means the server never answered (exec failure included), so the child is killed and
  // reaped to leave neither a stray server nor a zombie; the pid check skips this when fork itself
  // failed.
  if (number.empty()) {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    return -1;
  }
  name = ":" + number;
  return pid;
}

// Taken as running once the root window holds exactly one item of _NET_SUPPORTING_WM_CHECK; at
// most one item is requested, and the returned buffer is freed whatever the outcome.
bool window_manager_running() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && count == 1;
  if (data) XFree(data);
  XCloseDisplay(d);
  return found;
}

// A connection that opens and closes proves the server takes clients; nothing is asked of it.
bool display_accepts_clients() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

// The condition is checked before any sleep, so an already-true one returns at once; otherwise it
// is polled every 25 ms and false comes at the first check after the deadline.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(25ms);
  }
  return true;
}

// A file of /proc; empty when the process has gone meanwhile (a stream would
// throw then).
std::string read_proc_file(const std::string& path) {
  // A read error returns empty text rather than a partial file, the same as a process that has
  // vanished.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return n < 0 ? std::string() : text;
}

// chmod follows mkdir because mkdir's mode is reduced by the umask and leaves an existing folder's
// mode as it was; errors from both calls are ignored.
void make_private_folder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  ::chmod(path.c_str(), 0700);
}

}  // namespace

PrivateDisplay::PrivateDisplay(WindowManager wm) {
  // Kept so the destructor can restore the caller's DISPLAY, or unset it when there was none.
  if (const char* display = std::getenv("DISPLAY")) previous_display_ = display;
  // Displays come and go on a busy machine (other suites start their own),
  // so a server or window manager that does not come up is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt first tears down whatever an earlier attempt left running and clears problem_,
    // so ready() reflects only the latest attempt; after three failures problem_ holds the last
    // reason.
    stop();
    problem_.clear();
    if (start(wm)) return;
    std::fprintf(stderr, "private display, attempt %d: %s\n", attempt + 1, problem_.c_str());
  }
}

bool PrivateDisplay::start(WindowManager wm) {
  server_ = start_xvfb(name_);
  if (server_ < 0) {
    problem_ = "Xvfb did not start";
    return false;
  }
  ::setenv("DISPLAY", name_.c_str(), 1);
  // DISPLAY is set first because the probe opens the default display, which must now be the new
  // server.
  if (!wait_until([] { return display_accepts_clients(); }, 10s)) {
    problem_ = "Xvfb on " + name_ + " accepts no client";
    return false;
  }
  if (wm == WindowManager::kOpenbox) {
    window_manager_ = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
        std::map<std::string, std::string>{{"DISPLAY", name_}});
    // openbox's own output goes into problem_, so a failed start shows what the window manager
    // printed.
    if (!wait_until([] { return window_manager_running(); }, 20s)) {
      problem_ = "openbox did not start on " + name_ + ": " + window_manager_->output();
      return false;
    }
  }
  return true;
}

// The window manager, a client of the server, is stopped first; server_ is reset to -1, so a
// second stop, as from the destructor after a failed attempt, does nothing more.
void PrivateDisplay::stop() {
  if (window_manager_) {
    window_manager_->kill_now(SIGTERM);
    window_manager_->wait(5s);
    window_manager_.reset();
  }
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
    server_ = -1;
  }
}

PrivateDisplay::~PrivateDisplay() {
  stop();
  if (previous_display_)
    ::setenv("DISPLAY", previous_display_->c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

// The cache folder is left out here, so only these four exist before the program starts.
UserFolders::UserFolders() {
  for (const auto& folder : {home(), config(), data(), runtime()}) make_private_folder(folder);
}

// For example, <config>/film.lorivex.desktop/.window-state.json.
std::string UserFolders::window_state_file() const {
  return config() + "/" + kIdentifier + "/.window-state.json";
}

std::map<std::string, std::string> UserFolders::environment() const {
  return {{"HOME", home()},
          {"XDG_CONFIG_HOME", config()},
          {"XDG_DATA_HOME", data()},
          {"XDG_RUNTIME_DIR", runtime()},
          {"XDG_CACHE_HOME", cache()}};
}

std::string fixture_program() { return LORIVEX_FIXTURE_PROGRAM; }

std::unique_ptr<testing_support::ChildProcess> launch(const UserFolders& folders,
                                                      std::vector<std::string> args,
                                                      std::map<std::string, std::string> extra_env,
                                                      std::string program) {
  // Defaults are set first and extra_env is applied last, so a caller can override any of them;
  // passing GTK_THEME=Adwaita, for instance, replaces the empty value set below.
  auto env = folders.environment();
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY is passed when this process has none.
  env["DISPLAY"] = display ? display : "";
  env["LORIVEX_LOG_CONSOLE"] = "1";
  env["GDK_BACKEND"] = "x11";
  env["NO_AT_BRIDGE"] = "1";
  env["WAYLAND_DISPLAY"] = "";  // removed: the window is an X window
  env["GTK_THEME"] = "";        // the test chooses the theme
  for (auto& [key, value] : extra_env) env[key] = value;
  // argv[0] is the program path, with args appended in order.
  std::vector<std::string> argv{program.empty() ? fixture_program() : program};
  for (auto& arg : args) argv.push_back(std::move(arg));
  return std::make_unique<testing_support::ChildProcess>(std::move(argv), std::move(env));
}

std::unique_ptr<testing_support::ChildProcess> launch_until_shown(
    const UserFolders& folders, testing_support::XWindowInfo& window) {
  // Failures are recorded with EXPECT, not ASSERT, so the process is still returned for the caller
  // to stop; window is left untouched when no mapped window appears.
  auto app = launch(folders);
  EXPECT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  auto mapped = testing_support::wait_for_mapped_window(kWindowTitle, 30s);
  EXPECT_TRUE(mapped) << app->output();
  if (mapped) window = *mapped;
  return app;
}

// Returns nullopt when the display cannot be opened or the image cannot be read.
std::optional<Pixel> screen_pixel(int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  std::optional<Pixel> pixel;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap)) {
    const unsigned long value = XGetPixel(image, 0, 0);
    // Shifts the mask right until its lowest bit is set and takes the value's bits under it; with
    // red_mask 0xff0000 the shift is 16 and the mask 0xff, so a pixel 0x0080ff gives red 0.
    auto channel = [value](unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<int>((value >> shift) & mask);
    };
    pixel = Pixel{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return pixel;
}

std::optional<ScreenPoint> wait_for_clear_half(const testing_support::XWindowInfo& window) {
  // For a window at y 100 of height 800, the painted band is sampled at y 300 and the clear point
  // returned lies at y 700, both at the horizontal middle.
  const int x = window.x + window.width / 2;
  const int band_y = window.y + window.height / 4;
  const Pixel band_colour{0, 128, 255};
  const bool painted = wait_until([&] { return screen_pixel(x, band_y) == band_colour; }, 30s);
  if (!painted) return std::nullopt;
  return ScreenPoint{x, window.y + window.height * 3 / 4};
}

namespace {

// Asks the window manager to add or remove states (_NET_WM_STATE_...) of a
// window, as its title bar or a key would.
void change_wm_state(unsigned long window, bool add, const std::vector<const char*>& states) {
  // data.l[0] is 1 to add and 0 to remove; at most two state atoms go into l[1] and l[2], and any
  // further states are not sent.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  for (size_t i = 0; i < states.size() && i < 2; ++i)
    event.xclient.data.l[1 + i] = static_cast<long>(XInternAtom(d, states[i], False));
  event.xclient.data.l[3] = 1;  // from an application
  // Sent to the root window with both substructure masks, where the window manager listens for
  // such requests; XFlush sends it before the connection closes.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(d);
  XCloseDisplay(d);
}

}  // namespace

void maximize(unsigned long window) {
  change_wm_state(window, true, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
}

void set_fullscreen(unsigned long window, bool fullscreen) {
  change_wm_state(window, fullscreen, {"_NET_WM_STATE_FULLSCREEN"});
}

// The search restarts one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<pid_t> web_processes(pid_t program) {
  // pid 0, 1 or a negative value yields nothing.
  if (program <= 1) return {};
  // Parent and name of every process, from /proc/<pid>/stat: "pid (name) state ppid ...".
  std::map<pid_t, std::vector<pid_t>> children;
  std::map<pid_t, std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // Only numeric entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_proc_file(entry->path().string() + "/stat");
    // The last ')' is used since the name itself may contain parentheses; the parent pid starts
    // four characters later, after ") X ", where X is the state letter.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
      continue;
    const pid_t pid = std::stoi(name);
    names[pid] = stat.substr(open + 1, close - open - 1);
    children[std::atoi(stat.c_str() + close + 4)].push_back(pid);
  }
  std::vector<pid_t> found;
  // Walks the tree depth-first from program, collecting descendants at any depth whose name
  // matches.
  std::vector<pid_t> pending{program};
  std::set<pid_t> seen{program};  // a snapshot taken while pids are reused may loop
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    for (pid_t child : children[pid]) {
      if (!seen.insert(child).second) continue;
      // The kernel keeps 15 characters of the name.
      if (names[child] == std::string("WebKitWebProcess").substr(0, 15)) found.push_back(child);
      pending.push_back(child);
    }
  }
  return found;
}

// A pid already recorded is not signalled again.
void FrozenProcesses::freeze(pid_t pid) {
  if (pids_.insert(pid).second) ::kill(pid, SIGSTOP);
}

// Resumes every recorded pid and forgets them, so a second thaw, as in the destructor, sends
// nothing.
void FrozenProcesses::thaw() {
  for (pid_t pid : pids_) ::kill(pid, SIGCONT);
  pids_.clear();
}

void minimize(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  // Asks the window manager to iconify the window; XFlush sends the request before the connection
  // closes.
  XIconifyWindow(d, window, DefaultScreen(d));
  XFlush(d);
  XCloseDisplay(d);
}

}  // namespace host_testing
