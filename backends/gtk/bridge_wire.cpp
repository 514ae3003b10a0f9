#include "backends/gtk/bridge_wire.hpp"

namespace gtk {
namespace {

// Appends `bytes` as one character per byte, in UTF-8.
void append_bytes_as_characters(std::string& text, const std::vector<uint8_t>& bytes) {
  text.reserve(text.size() + bytes.size() * 2);
  for (uint8_t byte : bytes) {
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
}

// The field before the next line break, or nothing when there is none.
std::optional<std::string> take_line(std::string_view& text) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string line(text.substr(0, end));
  text.remove_prefix(end + 1);
  return line;
}

}  // namespace

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  BridgeMessage message;
  for (std::string* field : {&message.origin, &message.url, &message.key}) {
    auto line = take_line(text);
    if (!line) return std::nullopt;
    *field = std::move(*line);
  }
  message.body = text;
  return message;
}

std::string bridge_reply_text(const hostkit::SchemeResponse& response) {
  std::string text = std::to_string(response.status);
  text.push_back(' ');
  // A line break in the type would move the body's start.
  for (char c : response.content_type)
    if (c != '\n' && c != '\r') text.push_back(c);
  text.push_back('\n');
  if (response.content_type == "application/octet-stream") {
    append_bytes_as_characters(text, response.body);
  } else {
    text.append(response.body.begin(), response.body.end());
  }
  return text;
}

}  // namespace gtk
