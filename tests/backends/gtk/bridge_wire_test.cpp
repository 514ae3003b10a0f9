// The command bridge's strings: the body is taken whole, whatever it holds,
// and a message without its leading fields is refused.

#include "backends/gtk/bridge_wire.hpp"

#include <gtest/gtest.h>

namespace {

using gtk::bridge_reply_text;
using gtk::parse_bridge_message;

TEST(BridgeWire, MessageFieldsAndABodyWithLineBreaks) {
  const auto message = parse_bridge_message(
      "hostkit://localhost\nipc://localhost/plugin%3Aapp%7Cversion\nk3y\n{\"a\":\"x\\ny\"}\n\n");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->origin, "hostkit://localhost");
  EXPECT_EQ(message->url, "ipc://localhost/plugin%3Aapp%7Cversion");
  EXPECT_EQ(message->key, "k3y");
  EXPECT_EQ(message->body, "{\"a\":\"x\\ny\"}\n\n");

  const auto empty_body = parse_bridge_message("o\nu\nk\n");
  ASSERT_TRUE(empty_body);
  EXPECT_EQ(empty_body->body, "");
}

TEST(BridgeWire, MessagesWithoutTheLeadingFieldsAreRefused) {
  for (const char* text : {"", "o", "o\nu", "o\nu\nk", "{\"url\":\"x\"}"})
    EXPECT_FALSE(parse_bridge_message(text)) << text;
}

TEST(BridgeWire, RepliesCarryStatusTypeAndBody) {
  hostkit::SchemeResponse json;
  json.status = 400;
  json.content_type = "application/json";
  const std::string body = "\"Command x failed\"";
  json.body.assign(body.begin(), body.end());
  EXPECT_EQ(bridge_reply_text(json), "400 application/json\n\"Command x failed\"");

  // Bytes as one character per byte; a line break in a type cannot move
  // the body.
  hostkit::SchemeResponse bytes;
  bytes.content_type = "application/octet-stream";
  bytes.body = {0x00, 0x0A, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(bridge_reply_text(bytes),
            std::string("200 application/octet-stream\n\x00\n\x7F\xC2\x80\xC3\xBF", 36));
  hostkit::SchemeResponse odd_type;
  odd_type.content_type = "text/plain\r\nX: y";
  EXPECT_EQ(bridge_reply_text(odd_type), "200 text/plainX: y\n");
}

}  // namespace
