// Header order and the one-shot answer channel, for builds where the shell's
// command library (which carries the real ones) is not part of the tree yet.
// Same contract: the first answer wins; a request dropped unanswered answers
// with an error.

#include <algorithm>
#include <mutex>

#include "shell/invoke.hpp"

namespace hostkit {
namespace {
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
  });
}

struct InvokeResponder::State {
  std::mutex mutex;
  Sink sink;
  bool answered = false;
  Sink claim() {
    std::lock_guard lock(mutex);
    if (answered) return {};
    answered = true;
    return std::move(sink);
  }
  ~State() {
    if (!answered && sink) sink(false, nlohmann::json("the command was dropped without an answer"));
  }
};

InvokeResponder::InvokeResponder(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

void InvokeResponder::resolve(nlohmann::json value) const {
  if (state_)
    if (Sink sink = state_->claim()) sink(true, std::move(value));
}

void InvokeResponder::reject(const std::string& message) const { reject_json(message); }

void InvokeResponder::reject_json(nlohmann::json value) const {
  if (state_)
    if (Sink sink = state_->claim()) sink(false, std::move(value));
}

bool InvokeResponder::answered() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

}  // namespace hostkit
