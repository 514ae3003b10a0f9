#include "shell/invoke.hpp"

#include <mutex>

#include "util/ascii.hpp"

namespace hostkit {

namespace {
constexpr char kDroppedText[] = "the command was dropped without an answer";

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Every header lookup compares names: equal bytes, the common case,
    // need no folding.
    if (a[i] == b[i]) continue;
    const char x = util::ascii_lower(a[i]);
    const char y = util::ascii_lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// Shared by every copy of a responder. The last copy to go away answers for
// a request nobody answered, so the page's promise always settles.
struct InvokeResponder::State {
  std::mutex mutex;
  Sink sink;
  bool answered = false;

  // Takes the sink when this is the first answer; empty otherwise.
  Sink claim() {
    std::lock_guard lock(mutex);
    if (answered) return {};
    answered = true;
    return std::move(sink);
  }

  ~State() {
    if (!answered && sink) sink(false, nlohmann::json(kDroppedText));
  }
};

InvokeResponder::InvokeResponder(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

void InvokeResponder::resolve(nlohmann::json value) const {
  if (!state_) return;
  if (Sink sink = state_->claim()) sink(true, std::move(value));
}

void InvokeResponder::reject(const std::string& message) const {
  reject_json(nlohmann::json(message));
}

void InvokeResponder::reject_json(nlohmann::json value) const {
  if (!state_) return;
  if (Sink sink = state_->claim()) sink(false, std::move(value));
}

bool InvokeResponder::answered() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

}  // namespace hostkit
