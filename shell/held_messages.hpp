#pragma once
// Scripts that wait for a web view's own page: kept in order, handed to the
// page one at a time, and given up only once the page has confirmed one, so
// each runs there exactly once. Not thread-safe: the main thread owns it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace hostkit {

class HeldMessages {
 public:
  // Beyond this many the oldest waiting script is dropped.
  static constexpr size_t kMaxHeld = 256;

  struct Attempt {
    uint64_t id = 0;
    std::string script;
  };

  void push(std::string script);
  // The first script, to be handed to the page, unless one is on its way
  // already (or none waits).
  std::optional<Attempt> next();
  // The page's answer to attempt `id`: a delivered script leaves, any other
  // stays first in line for the next chance.
  void settle(uint64_t id, bool delivered);

  size_t size() const { return queue_.size(); }

 private:
  std::deque<std::string> queue_;
  std::optional<uint64_t> on_its_way_;  // the attempt whose answer is awaited
  uint64_t last_attempt_ = 0;
};

}  // namespace hostkit
