#pragma once
// When to load a page again after the process that ran it died: at once the
// first time; while it keeps dying soon after each reload, after a pause that
// doubles each time up to a ceiling, so a page that kills its process cannot
// keep the machine busy. One reload per death. Not thread-safe: the main
// thread owns it.

#include <chrono>
#include <optional>

namespace hostkit {

class ReloadBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  using Pause = std::chrono::milliseconds;
  static constexpr Pause kFirstPause{500};
  static constexpr Pause kLongestPause{10000};
  // A page that has run this long since its reload starts the count afresh.
  static constexpr Clock::duration kSettled = std::chrono::seconds(30);

  // The pause before reloading after a death at `now`; nothing when a
  // reload is already waiting.
  std::optional<Pause> schedule(Clock::time_point now);
  // The waiting reload has been started.
  void reloaded() { waiting_ = false; }

 private:
  bool waiting_ = false;
  std::optional<Clock::time_point> last_reload_;
  Pause last_pause_{0};
};

}  // namespace hostkit
