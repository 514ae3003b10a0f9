/*
 * Keeps, under one mutex, a map from event name to the listeners of that event, each holding its
 * web view and window labels, the page callback id and an event id taken from a counter that
 * starts at 1. listen checks the name and hands out the id that unlisten later names; unlisten and
 * forget_webview erase a map entry once its list is empty, so listeners_ never keeps an empty
 * list. emit and emit_to both go through deliver, which copies the matching listeners under the
 * lock, builds the scripts after releasing it, and returns one delivery per listener for the
 * caller to run.
 */
#include "shell/page_events.hpp"

#include <algorithm>

#include "shell/page_scripts.hpp"

namespace hostkit {

// Characters are compared as single bytes, so any non-ASCII byte makes the name invalid.
bool is_valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

util::Result<uint32_t> PageEvents::listen(const std::string& event,
                                          const std::string& webview_label,
                                          const std::string& window_label, uint32_t handler) {
  if (!is_valid_event_name(event))
    return util::make_error(
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  std::lock_guard lock(mutex_);
  // One counter serves every event name, so ids are unique across events, yet unlisten still needs
  // the event name to find the list.
  const uint32_t id = next_event_id_++;
  listeners_[event].push_back(PageEventListener{webview_label, window_label, handler, id});
  return id;
}

bool PageEvents::unlisten(const std::string& event, uint32_t event_id) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return false;
  // std::erase_if returns how many listeners it removed, which decides the result.
  const size_t removed = std::erase_if(
      it->second, [&](const auto& listener) { return listener.event_id == event_id; });
  if (it->second.empty()) listeners_.erase(it);
  return removed > 0;
}

void PageEvents::forget_webview(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    std::erase_if(it->second,
                  [&](const auto& listener) { return listener.webview_label == webview_label; });
    // map::erase returns the following entry, which keeps the loop valid while it removes entries.
    it = it->second.empty() ? listeners_.erase(it) : std::next(it);
  }
}

std::vector<PageEventDelivery> PageEvents::deliver(const std::string& event,
                                                   const nlohmann::json& payload,
                                                   const std::string* target) const {
  std::vector<PageEventListener> matching;
  {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(event);
    if (it == listeners_.end()) return {};
    for (const auto& listener : it->second) {
      // A null target matches every listener; otherwise the target may name either the listener's
      // web view or its window.
      if (!target || listener.webview_label == *target || listener.window_label == *target)
        matching.push_back(listener);
    }
  }
  std::vector<PageEventDelivery> deliveries;
  if (matching.empty()) return deliveries;
  // The payload comes from a page and may be large: it is written once for
  // every listener, outside the lock, and never copied.
  const std::string head = "{\"event\":" + script_json(event) + ",\"id\":";
  // Each message is {"event":...,"id":N,"payload":...}; only N differs between listeners, so the
  // head and tail are built once.
  const std::string tail = ",\"payload\":" + script_json(payload) + "}";
  for (const auto& listener : matching) {
    const std::string message = head + std::to_string(listener.event_id) + tail;
    deliveries.push_back({listener.webview_label, callback_script_json(listener.handler, message)});
  }
  return deliveries;
}

std::vector<PageEventDelivery> PageEvents::emit(const std::string& event,
                                                const nlohmann::json& payload) const {
  return deliver(event, payload, nullptr);
}

std::vector<PageEventDelivery> PageEvents::emit_to(const std::string& target,
                                                   const std::string& event,
                                                   const nlohmann::json& payload) const {
  return deliver(event, payload, &target);
}

std::vector<PageEventListener> PageEvents::listeners(const std::string& event) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  // The caller gets a copy, taken under the lock.
  return it == listeners_.end() ? std::vector<PageEventListener>{} : it->second;
}

}  // namespace hostkit
