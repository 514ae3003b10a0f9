#pragma once
// What the command bridge's messages and replies carry, as single strings:
// a string crosses between the web process and this one far more cheaply
// than an object, whose every property is a value of its own to copy.
//   message: "<origin>\n<command url>\n<invoke key>\n<body>"
//   reply:   "<status> <content type>\n<body>"
// The body is last and may hold anything; the fields before it never hold a
// line break (the bridge sends none, and a type is one header line).

#include <optional>
#include <string>
#include <string_view>

#include "shell/gui.hpp"

namespace gtk {

struct BridgeMessage {
  std::string origin;
  std::string url;
  std::string key;
  std::string_view body;  // the rest of the parsed text, not a copy of it
};

// Nothing when `text` does not have the three leading fields. The message's
// body points into `text`.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply's text; octet-stream bodies as one character per byte
// (U+0000 to U+00FF, in UTF-8), which the page reads back with charCodeAt.
std::string bridge_reply_text(const hostkit::SchemeResponse& response);

}  // namespace gtk
