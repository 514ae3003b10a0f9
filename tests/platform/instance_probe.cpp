// A stand-in for the program in tests: it runs one platform service the way
// the program would and leaves what it saw in files.
//
// LORIVEX_PROBE_MODE:
//   instance (default)  acquire the instance lock. First instance: write
//                       "first" to LORIVEX_PROBE_READY, then run a small
//                       event loop that appends each received message as
//                       one JSON line to LORIVEX_PROBE_RECORD (after
//                       sleeping LORIVEX_PROBE_DELAY_MS), until SIGTERM.
//                       Second instance: write "second", hand over the
//                       command line and end with status 0.
//   register            register_url_scheme(LORIVEX_PROBE_SCHEME, LORIVEX_PROBE_ID)
//   open                open_with_default_handler(LORIVEX_PROBE_URL)
//   record_args         write {"exe": program file, "args": arguments after
//                       the program path} as JSON to LORIVEX_PROBE_RECORD
//   color_scheme        ask the settings portal on the session bus (waiting
//                       at most LORIVEX_PROBE_TIMEOUT_MS), print "scheme X",
//                       then run a main loop that prints "changed X" for
//                       each announcement; X is dark, light, none or absent.
//                       LORIVEX_PROBE_BUS_FIRST=1 connects to the session bus
//                       first, on the main loop, as other parts of a program
//                       may do, and prints "bus closed" when the bus has gone
//                       and the bus library has done what it does then.
//   fail_fast           fail_fast("probe stopped") with an exit handler that
//                       would create LORIVEX_PROBE_MARKER
// LORIVEX_PROBE_DROP_CAPS=1 drops all capabilities first, so that even root
// meets file permissions.
#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/common/handover_message.hpp"
#include "platform/linux/color_scheme_portal.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/scheme_registration.hpp"
#include "platform/single_instance.hpp"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whole or not at all: the test polls for the file and reads it at once.
void write_text(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::ofstream(path + ".tmp", std::ios::trunc) << text;
  std::rename((path + ".tmp").c_str(), path.c_str());
}

std::atomic<bool> stop_requested{false};

// The event loop: tasks posted from any thread run here, in order.
class TaskLoop {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  void run_until_stopped() {
    while (!stop_requested) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !tasks_.empty(); });
      while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

int run_instance() {
  const std::string identifier = env("LORIVEX_PROBE_ID");
  const std::string record = env("LORIVEX_PROBE_RECORD");
  const int delay_ms = std::atoi(env("LORIVEX_PROBE_DELAY_MS").c_str());
  TaskLoop loop;
  const auto loop_thread = std::this_thread::get_id();

  auto receiver = [&](const platform::HandoverMessage& message) {
    if (std::this_thread::get_id() != loop_thread) std::abort();  // must run on the loop
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    platform::HandedOverCommandLine decoded;
    if (!platform::decode_handover_message(message, decoded)) return;
    nlohmann::json line = {
        {"id", message.data_id}, {"dir", decoded.working_directory}, {"args", decoded.args}};
    std::ofstream(record, std::ios::app) << line.dump() << "\n";
  };
  auto decision = platform::acquire_single_instance(
      identifier, receiver, [&](std::function<void()> task) { loop.post(std::move(task)); });
  if (!decision.first) {
    write_text(env("LORIVEX_PROBE_READY"), "second");
    platform::hand_over_to_first_instance(
        identifier, {platform::kHandoverDataId,
                     platform::encode_handover_payload(platform::current_dir_utf8(),
                                                       platform::command_line_args())});
    return 0;
  }
  signal(SIGTERM, [](int) { stop_requested = true; });
  write_text(env("LORIVEX_PROBE_READY"), "first");
  loop.run_until_stopped();
  decision.lock.reset();
  return 0;
}

const char* scheme_name(std::optional<platform::linux_impl::ColorScheme> scheme) {
  using platform::linux_impl::ColorScheme;
  if (!scheme) return "absent";
  switch (*scheme) {
    case ColorScheme::kPreferDark:
      return "dark";
    case ColorScheme::kPreferLight:
      return "light";
    case ColorScheme::kNoPreference:
      break;
  }
  return "none";
}

int run_color_scheme() {
  GDBusConnection* bus = env("LORIVEX_PROBE_BUS_FIRST") == "1"
                             ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)
                             : nullptr;
  const platform::linux_impl::ColorSchemePortal portal(
      std::chrono::milliseconds(std::atoi(env("LORIVEX_PROBE_TIMEOUT_MS").c_str())),
      [](platform::linux_impl::ColorScheme scheme) {
        std::cout << "changed " << scheme_name(scheme) << std::endl;
      });
  std::cout << "scheme " << scheme_name(portal.scheme()) << std::endl;
  // After the connection's own handler, which may end the process.
  if (bus) {
    g_signal_connect_after(bus, "closed",
                           G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer) {
                             std::cout << "bus closed" << std::endl;
                           }),
                           nullptr);
  }
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));  // until the test ends it
  return 0;
}

void drop_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capset, &header, data) != 0) std::abort();
}

}  // namespace

int main() {
  if (env("LORIVEX_PROBE_DROP_CAPS") == "1") drop_capabilities();
  const std::string mode = env("LORIVEX_PROBE_MODE");
  if (mode.empty() || mode == "instance") return run_instance();
  if (mode == "register") {
    auto status =
        platform::register_url_scheme(env("LORIVEX_PROBE_SCHEME"), env("LORIVEX_PROBE_ID"));
    if (status) return 0;
    std::cerr << status.error_message() << "\n";
    return 1;
  }
  if (mode == "open") {
    auto status = platform::open_with_default_handler(env("LORIVEX_PROBE_URL"));
    if (status) return 0;
    std::cerr << status.error_message() << "\n";
    return 1;
  }
  if (mode == "record_args") {
    auto args = platform::command_line_args();
    if (!args.empty()) args.erase(args.begin());
    auto exe = platform::current_exe();
    write_text(env("LORIVEX_PROBE_RECORD"),
               nlohmann::json{{"exe", exe ? exe->string() : ""}, {"args", args}}.dump());
    return 0;
  }
  if (mode == "color_scheme") return run_color_scheme();
  if (mode == "fail_fast") {
    static std::string marker = env("LORIVEX_PROBE_MARKER");
    std::atexit([] { write_text(marker, "exit handlers ran"); });
    platform::fail_fast("probe stopped");
  }
  return 2;
}
