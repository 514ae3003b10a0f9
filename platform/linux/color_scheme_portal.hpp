#pragma once
// The light or dark preference that current desktops announce through the
// freedesktop settings portal on the session bus: namespace
// "org.freedesktop.appearance", key "color-scheme".

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform::linux_impl {

enum class ColorScheme { kNoPreference, kPreferDark, kPreferLight };

// The scheme in a portal value: a uint32 (1 dark, 2 light, anything else no
// preference), possibly inside variants (the older Read wraps it twice).
// nullopt when the value holds no uint32.
std::optional<ColorScheme> color_scheme_from_value(GVariant* value);

class ColorSchemePortal {
 public:
  // Connects to the session bus, starts following the portal's
  // announcements and asks for the current scheme, waiting at most `timeout`
  // for the bus and the answer, so that a missing or hung portal holds
  // start-up back no longer. Call on the main thread before its loop runs;
  // the loop then calls `changed` with each scheme the portal announces, and
  // with an answer that came too late.
  ColorSchemePortal(std::chrono::milliseconds timeout, std::function<void(ColorScheme)> changed);
  // The same in two halves: this one only asks, so that the bus and the
  // portal answer while the caller does other work; wait_for_answer() then
  // waits for what is left of `timeout`, counted from here.
  struct AskOnly {};
  ColorSchemePortal(std::chrono::milliseconds timeout, std::function<void(ColorScheme)> changed,
                    AskOnly);
  void wait_for_answer();
  ~ColorSchemePortal();
  ColorSchemePortal(const ColorSchemePortal&) = delete;
  ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;

  // The portal's answer; nullopt when no portal answered in time.
  std::optional<ColorScheme> scheme() const { return scheme_; }

  // The connection and subscription, shared with steps still under way.
  struct Following;
  // The first run, from the question to the answer or the deadline.
  struct FirstRun;

 private:
  std::shared_ptr<Following> following_;
  std::unique_ptr<FirstRun> first_run_;  // until waited for
  std::optional<ColorScheme> scheme_;
};

}  // namespace platform::linux_impl
