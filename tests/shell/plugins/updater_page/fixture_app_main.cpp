// The program composed like the host, for the tests that need it in a
// process of its own (installing ends the process; restarting starts a new
// one). Driven through the environment:
//   LX_UPDATER_ENDPOINT, LX_UPDATER_PUBKEY, LX_UPDATER_CA  the test updater
//   LX_START_LOG   every start appends {"pid":..., "argv":[...]} as a line
//   LX_DRIVE_ONCE  a marker file: the first start creates it and runs
//   LX_DRIVE_SCRIPT in the page, printing "page answered: <json>"; later
//                  starts print "started again" and exit normally.
//   LX_REPORT_LIBRARIES  prints which of the updater's libraries are mapped
//                  before and after LX_DRIVE_SCRIPT runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "backends/gtk/gtk_gui.hpp"
#include "platform/process.hpp"
#include "shell/app.hpp"
#include "tests/shell/plugins/updater_page/test_app.hpp"
#include "tests/support/mapped_libraries.hpp"
#include "tests/support/webview_eval.hpp"

namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void log_start() {
  const std::string log = env_or_empty("LX_START_LOG");
  if (log.empty()) return;
  nlohmann::json line = {{"pid", ::getpid()}, {"argv", platform::command_line_args()}};
  std::ofstream(log, std::ios::app) << line.dump() << "\n";
}

// Creates the marker; false when an earlier start created it.
bool first_start() {
  const std::string marker = env_or_empty("LX_DRIVE_ONCE");
  if (marker.empty()) return false;
  int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void report_libraries(const char* when) {
  if (env_or_empty("LX_REPORT_LIBRARIES").empty()) return;
  std::printf("updater libraries %s: %s\n", when,
              testing_support::mapped_libraries_text(::getpid(), testing_support::kUpdaterLibraries)
                  .c_str());
  std::fflush(stdout);
}

void drive(hostkit::AppHandle app, bool first) {
  std::shared_ptr<hostkit::Webview> page;
  for (int i = 0; i < 400 && !page; ++i) {
    page = app.get_webview("main");
    if (!page) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!page || !testing_support::wait_in_page(*page, "window.__HOSTKIT_INTERNALS__")) {
    std::printf("page did not load\n");
    std::fflush(stdout);
    return;
  }
  if (!first) {
    std::printf("started again\n");
    std::fflush(stdout);
    app.exit(0);
    return;
  }
  report_libraries("at start");
  auto answer = testing_support::eval_in_page(*page, env_or_empty("LX_DRIVE_SCRIPT"),
                                              std::chrono::seconds(60));
  report_libraries("after the commands");
  std::printf("page answered: %s\n", answer.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  log_start();
  const bool first = first_start();
  updater_page::TestUpdaterSettings settings{env_or_empty("LX_UPDATER_ENDPOINT"),
                                             env_or_empty("LX_UPDATER_PUBKEY"),
                                             env_or_empty("LX_UPDATER_CA")};
  hostkit::Builder builder(gtk::create_gui);
  updater_page::compose_like_host(builder, settings, [first](hostkit::AppHandle app) {
    std::thread(drive, app, first).detach();
  });
  const util::Error failure = builder.run(updater_page::test_manifest(settings));
  platform::fail_fast("failed to run Lorivex desktop: " + failure.message);
}
