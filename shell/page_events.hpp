#pragma once
// Events the page listens to (plugin:event|listen) and the scripts that
// deliver an emitted event to each listener. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace hostkit {

struct PageEventListener {
  std::string webview_label;
  std::string window_label;
  uint32_t handler = 0;   // the page callback id
  uint32_t event_id = 0;  // what unlisten names
};

// A delivery: run `script` in web view `webview_label`.
struct PageEventDelivery {
  std::string webview_label;
  std::string script;
};

// Event names: letters, digits, '-', '/', ':' and '_', not empty.
bool is_valid_event_name(const std::string& name);

class PageEvents {
 public:
  util::Result<uint32_t> listen(const std::string& event, const std::string& webview_label,
                                const std::string& window_label, uint32_t handler);
  // False when no such listener was registered.
  bool unlisten(const std::string& event, uint32_t event_id);
  // Drops every listener of a web view (it was closed or navigated away).
  void forget_webview(const std::string& webview_label);

  // Deliveries of `event` to every listener of it.
  std::vector<PageEventDelivery> emit(const std::string& event,
                                      const nlohmann::json& payload) const;
  // Deliveries only to listeners in the web view or window called `target`.
  std::vector<PageEventDelivery> emit_to(const std::string& target, const std::string& event,
                                         const nlohmann::json& payload) const;

  std::vector<PageEventListener> listeners(const std::string& event) const;

 private:
  std::vector<PageEventDelivery> deliver(const std::string& event, const nlohmann::json& payload,
                                         const std::string* target) const;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<PageEventListener>> listeners_;
  uint32_t next_event_id_ = 1;
};

}  // namespace hostkit
