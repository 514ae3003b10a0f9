#include "shell/held_messages.hpp"

namespace hostkit {

void HeldMessages::push(std::string script) {
  if (queue_.size() == kMaxHeld) {
    // The first one may be on its way; its answer refers to it.
    queue_.erase(on_its_way_ ? queue_.begin() + 1 : queue_.begin());
  }
  queue_.push_back(std::move(script));
}

std::optional<HeldMessages::Attempt> HeldMessages::next() {
  if (on_its_way_ || queue_.empty()) return std::nullopt;
  on_its_way_ = ++last_attempt_;
  return Attempt{*on_its_way_, queue_.front()};
}

void HeldMessages::settle(uint64_t id, bool delivered) {
  if (on_its_way_ != id) return;
  on_its_way_.reset();
  if (delivered) queue_.pop_front();
}

}  // namespace hostkit
