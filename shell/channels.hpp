#pragma once
// Host-to-page channels (e.g. update progress). A channel is a page callback
// id. Small messages travel inline in a script; larger ones are parked here
// and the page pulls them with `plugin:__HOSTKIT_CHANNEL__|fetch` (a command
// exempt from the grant check). Messages carry a per-channel index so the
// page delivers them in the order sent. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "shell/invoke.hpp"

namespace hostkit {

inline constexpr char kChannelFetchCommand[] = "plugin:__HOSTKIT_CHANNEL__|fetch";
inline constexpr size_t kMaxInlineChannelMessage = 8 * 1024;

class ChannelStore {
 public:
  // The script that delivers `message` on channel `channel_id` of the page in
  // `webview_label`; parks the message when it is too large to send inline.
  std::string message_script(const std::string& webview_label, uint32_t channel_id,
                             const nlohmann::json& message);

  // Takes a parked message out (each can be fetched once, and only by the
  // web view it was parked for).
  std::optional<nlohmann::json> take(const std::string& webview_label, uint64_t data_id);

  // Drops everything parked for a web view (it was closed or reloaded).
  void forget_webview(const std::string& webview_label);

  size_t parked_count() const;

  // Answers `plugin:__HOSTKIT_CHANNEL__|fetch` ({"id": <data id>}).
  void handle_fetch(InvokeRequest& request);

 private:
  struct Parked {
    std::string webview_label;
    nlohmann::json message;
  };
  mutable std::mutex mutex_;
  std::map<uint64_t, Parked> parked_;
  std::map<std::tuple<std::string, uint32_t>, uint64_t> next_index_;
  uint64_t next_data_id_ = 1;
};

}  // namespace hostkit
