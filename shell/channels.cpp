/*
 * Builds the scripts that push host messages to a page channel, inlining small JSON and parking
 * large messages under a numbered id until the page fetches them. Each pair of web view and
 * channel keeps its own running index, and parked ids come from one counter shared by all web
 * views. Both maps and the counter are guarded by one mutex.
 */
#include "shell/channels.hpp"

#include "shell/page_scripts.hpp"

namespace hostkit {

std::string ChannelStore::message_script(const std::string& webview_label, uint32_t channel_id,
                                         const nlohmann::json& message) {
  // The JSON is rendered before the lock is taken, so the lock covers only the counters and the
  // maps.
  std::string text = script_json(message);
  std::lock_guard lock(mutex_);
  // Indexes start at 0 for each web view and channel: the first message on channel 7 carries 0,
  // and the next carries 1.
  const uint64_t index = next_index_[{webview_label, channel_id}]++;
  const std::string prefix = "window.__HOSTKIT_INTERNALS__.";
  const std::string ids = std::to_string(channel_id) + ", " + std::to_string(index) + ", ";
  // The limit applies to the rendered text: 8192 characters go inline, and 8193 are parked.
  if (text.size() <= kMaxInlineChannelMessage) {
    return prefix + "channelMessage(" + ids + text + ");";
  }
  const uint64_t data_id = next_data_id_++;
  parked_.emplace(data_id, Parked{webview_label, message});
  return prefix + "channelData(" + ids + std::to_string(data_id) + ");";
}

std::optional<nlohmann::json> ChannelStore::take(const std::string& webview_label,
                                                 uint64_t data_id) {
  std::lock_guard lock(mutex_);
  auto it = parked_.find(data_id);
  // A request from another web view is answered as not found and leaves the message parked.
  if (it == parked_.end() || it->second.webview_label != webview_label) return std::nullopt;
  nlohmann::json message = std::move(it->second.message);
  parked_.erase(it);
  return message;
}

void ChannelStore::forget_webview(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(parked_,
                [&](const auto& item) { return item.second.webview_label == webview_label; });
  // Dropping the indexes means that a channel used again after a reload restarts at index 0.
  std::erase_if(next_index_,
                [&](const auto& item) { return std::get<0>(item.first) == webview_label; });
}

size_t ChannelStore::parked_count() const {
  std::lock_guard lock(mutex_);
  return parked_.size();
}

void ChannelStore::handle_fetch(InvokeRequest& request) {
  const nlohmann::json* id = nullptr;
  if (request.body.is_json() && request.body.json().is_object()) {
    auto it = request.body.json().find("id");
    // Only an unsigned JSON integer is accepted as id; a negative number, a fraction or a string
    // is rejected.
    if (it != request.body.json().end() && it->is_number_unsigned()) id = &*it;
  }
  if (!id) {
    request.responder.reject("channel data id missing or invalid");
    return;
  }
  auto message = take(request.webview_label, id->get<uint64_t>());
  if (!message) {
    request.responder.reject("channel data not found");
    return;
  }
  request.responder.resolve(std::move(*message));
}

}  // namespace hostkit
