/*
 * Gives a first death, or one after a settled run, no pause; quicker deaths double the last pause
 * within 500 to 10000 ms, so 0, 500, 1000, 2000.
 */
#include "shell/reload_backoff.hpp"

#include <algorithm>

namespace hostkit {

std::optional<ReloadBackoff::Pause> ReloadBackoff::schedule(Clock::time_point now) {
  if (waiting_) return std::nullopt;
  Pause pause{0};
  if (last_reload_ && now - *last_reload_ < kSettled)
    pause = std::clamp(last_pause_ * 2, kFirstPause, kLongestPause);
  waiting_ = true;
  last_pause_ = pause;
  last_reload_ = now + pause;
  return pause;
}

}  // namespace hostkit
