#pragma once
// A private D-Bus session bus for tests (a real dbus-daemon that starts no
// services of its own), and the stand-in settings portal on it.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch_files.hpp"

namespace testing_support {

// Environment additions for a process whose threads are GLib's own (a
// session bus client): under ThreadSanitizer, the calls GLib makes are left
// unchecked, since GLib is not built with it. Nothing otherwise.
std::map<std::string, std::string> glib_threads_environment();

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  // Ends the bus, as when the desktop session's bus goes away.
  void stop();

 private:
  test_files::ScratchFolder folder_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
  std::string problem_;
};

// The settings portal of a desktop, announcing the colour scheme.
class StandInPortal {
 public:
  enum class Kind {
    kCurrent,  // ReadOne and Read
    kOlder,    // Read only
    kHeld,     // holds the questions until release()
  };
  // Starts the portal on `bus` with the colour scheme `scheme` (1 dark,
  // 2 light, 0 no preference) and waits until it owns its name.
  StandInPortal(const PrivateSessionBus& bus, uint32_t scheme, Kind kind = Kind::kCurrent);

  bool ready() const { return ready_; }
  std::string output() { return process_->output(); }

  // Sets a setting as the desktop would and emits SettingChanged; `value`
  // is the GVariant text of a variant, such as "<uint32 1>". True once the
  // signal is out.
  bool announce(const std::string& name_space, const std::string& key, const std::string& value);
  bool announce_color_scheme(uint32_t scheme);
  // A held portal answers the questions it holds, and later ones at once.
  bool release();

 private:
  std::string address_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

}  // namespace testing_support
