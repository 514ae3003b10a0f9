#include "tests/support/session_bus.hpp"

#include <signal.h>

#include <cstdlib>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Only what the tests need: one socket in the test's folder, everyone on it
// allowed everything, no service files and so nothing started on demand.
std::string bus_config(const std::string& socket) {
  // The socket path is inserted between two raw strings; it lies in the caller's scratch folder.
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
         socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

std::map<std::string, std::string> glib_threads_environment() {
  // Without TSAN_OPTIONS nothing is added. With "halt_on_error=1", the child gets
  // "halt_on_error=1:suppressions=" followed by the LORIVEX_GLIB_TSAN_SUPPRESSIONS path.
  const char* options = std::getenv("TSAN_OPTIONS");
  if (!options) return {};
  return {
      {"TSAN_OPTIONS", std::string(options) + ":suppressions=" + LORIVEX_GLIB_TSAN_SUPPRESSIONS}};
}

PrivateSessionBus::PrivateSessionBus() {
  // `folder_` is constructed before this body runs, so the config and socket live there and are
  // removed with it.
  const auto config = folder_ / "bus.conf";
  test_files::write_file(config, bus_config((folder_ / "bus").string()));
  daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"});
  // The address is the first line, written once the bus listens.
  if (!daemon_->wait_for_output("\n", 20s)) {
    // This is reached when no newline arrives within 20 s; the daemon's output so far goes into
    // the message.
    problem_ = "dbus-daemon gave no address: " + daemon_->output();
    return;
  }
  const std::string output = daemon_->output();
  address_ = output.substr(0, output.find('\n'));
  // The config listens on a unix path, so an address without the "unix:" prefix means something
  // else was printed.
  if (address_.rfind("unix:", 0) != 0) problem_ = "dbus-daemon: " + output;
}

void PrivateSessionBus::stop() {
  // SIGTERM lets the daemon close down; if it is still alive later, ChildProcess's destructor
  // sends SIGKILL.
  daemon_->kill_now(SIGTERM);
  daemon_->wait(20s);
}

StandInPortal::StandInPortal(const PrivateSessionBus& bus, uint32_t scheme, Kind kind)
    : address_(bus.address()) {
  const char* mode = kind == Kind::kOlder ? "older" : kind == Kind::kHeld ? "held" : "current";
  auto env = glib_threads_environment();
  // This makes the portal join the private bus rather than the user's own session bus.
  env["DBUS_SESSION_BUS_ADDRESS"] = address_;
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{LORIVEX_PORTAL_STANDIN, std::to_string(scheme), mode}, env);
  // `ready_` stays false if "ready" is not printed within 20 s.
  ready_ = process_->wait_for_output("ready\n", 20s);
}

namespace {

// Calls a method of the portal's test control; true once it has answered.
bool control(const std::string& address, const std::string& method, std::vector<std::string> args) {
  std::vector<std::string> argv{"/usr/bin/gdbus", "call",
                                "--address",      address,
                                "--dest",         "org.freedesktop.portal.Desktop",
                                "--object-path",  "/org/freedesktop/portal/desktop",
                                "--method",       "film.lorivex.test.PortalControl." + method};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess call(argv);
  // A call that takes longer than 20 s gives nullopt and so false; the ChildProcess destructor
  // then kills gdbus.
  const auto status = call.wait(20s);
  return status && *status == 0;
}

}  // namespace

bool StandInPortal::announce(const std::string& name_space, const std::string& key,
                             const std::string& value) {
  return control(address_, "Announce", {name_space, key, value});
}

bool StandInPortal::announce_color_scheme(uint32_t scheme) {
  // Scheme 2 becomes the GVariant text "<uint32 2>".
  return announce("org.freedesktop.appearance", "color-scheme",
                  "<uint32 " + std::to_string(scheme) + ">");
}

// Release takes no arguments; it succeeds when gdbus exits with 0.
bool StandInPortal::release() { return control(address_, "Release", {}); }

}  // namespace testing_support
