#pragma once
// One real application per test program: the program's own configuration
// with a small fixture front end, the real plugins the page talks to, a
// window manager on the display, and the test body on a second thread while
// the event loop runs on the main thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/gtk/gtk_window.hpp"
#include "shell/app.hpp"
#include "tests/support/session_bus.hpp"

namespace gui_test {

// Host commands that exist only in these tests.
inline constexpr char kChecksumCommand[] = "test_checksum";  // raw body -> {size, fnv1a}
inline constexpr char kRecordCommand[] = "test_record";      // counts calls
inline constexpr char kEchoCommand[] = "test_echo";          // raw body -> the same bytes
inline constexpr char kBytesCommand[] = "test_bytes";        // -> the bytes 0 to 255, binary

struct GuiApp {
  hostkit::AppHandle app;
  // The desktop's settings portal on the program's session bus; it starts
  // out announcing light.
  testing_support::StandInPortal& portal;
  std::filesystem::path home;      // temporary XDG home of this process
  std::filesystem::path recorded;  // where the stand-in browser writes the address
  std::atomic<int> record_calls{0};
  std::atomic<bool> loop_ended{false};

  gtk::GtkHostWindow& window() const;
  gtk::GtkHostWebview& webview() const;
};

// The running application (valid while the tests run).
GuiApp& gui();

// Invokes `command` with `args_js` (a JavaScript expression) from the page
// in `main` through __HOSTKIT_INTERNALS__.invoke; {"ok": bool, "value": ...}.
nlohmann::json invoke(const std::string& command, const std::string& args_js = "{}");

// Runs `body` in the page and parses its JSON result (null on a script error
// or when no result came within `timeout`).
nlohmann::json eval(const std::string& body,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Loads `url` into `main` and waits until the document is complete there.
bool load_page(const std::string& url);
// Back to the fixture front end.
bool load_fixture_page();
// Runs `navigation` (a script such as "location.reload()") in the page and
// waits until a new page has replaced it and is complete.
bool navigate_in_page(const std::string& navigation);
// Waits until the event loop has run everything posted to it before.
void drain_main_loop();

// Polls `condition` until it holds (true) or a few seconds pass (false).
bool eventually(const std::function<bool()>& condition, int timeout_ms = 8000);

// Runs xdotool with `args`; true when it exits with 0.
bool xdotool(const std::vector<std::string>& args);

}  // namespace gui_test
