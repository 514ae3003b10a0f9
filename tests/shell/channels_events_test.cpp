// Channel parking and the page-event registry.

#include <gtest/gtest.h>

#include <thread>

#include "shell/channels.hpp"
#include "shell/page_events.hpp"
#include "tests/shell/answer.hpp"

namespace {

using hostkit::ChannelStore;

TEST(Channels, SmallMessagesInlineLargeOnesParked) {
  ChannelStore store;
  // A message that fits inline becomes a channelMessage(channel, index, payload) call; this is
  // index 0 for channel 12 of web view "main".
  const std::string small = store.message_script("main", 12, {{"event", "Progress"}});
  EXPECT_EQ(small, "window.__HOSTKIT_INTERNALS__.channelMessage(12, 0, {\"event\":\"Progress\"});");
  EXPECT_EQ(store.parked_count(), 0u);

  // The data string alone already has kMaxInlineChannelMessage characters, and the serialized
  // object adds its key and braces on top, so this message is parked.
  const nlohmann::json big = {{"data", std::string(hostkit::kMaxInlineChannelMessage, 'x')}};
  const std::string parked = store.message_script("main", 12, big);
  // Channel 12, index 1 (the inline message took index 0), and parked id 1, which is the id take()
  // and the fetch command expect.
  EXPECT_EQ(parked, "window.__HOSTKIT_INTERNALS__.channelData(12, 1, 1);");
  EXPECT_EQ(store.parked_count(), 1u);

  // Only the web view it was parked for can take it, and only once.
  EXPECT_FALSE(store.take("other", 1));
  // take returns the parked JSON and removes it, so the next take of the same id fails.
  EXPECT_EQ(store.take("main", 1), big);
  EXPECT_FALSE(store.take("main", 1));

  // Indices count per web view and channel.
  EXPECT_NE(store.message_script("main", 13, 1).find("channelMessage(13, 0, 1)"),
            std::string::npos);
  // Channel 12 has already used indices 0 and 1, so it continues at 2, while channel 13 starts its
  // own count at 0.
  EXPECT_NE(store.message_script("main", 12, 1).find("channelMessage(12, 2, 1)"),
            std::string::npos);
}

TEST(Channels, FetchCommandAnswersParkedMessage) {
  ChannelStore store;
  // The returned script is discarded; being the first parked message in this store, it gets id 1.
  store.message_script("main", 4, std::string(9000, 'y'));
  auto answer = std::make_shared<test::Answer>();
  {
    auto request =
        test::make_request(hostkit::kChannelFetchCommand, test::json_body(R"({"id":1})"), answer);
    // The answer reaches the test only through the shared Answer object, which stays readable
    // after the request goes out of scope.
    store.handle_fetch(request);
  }
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->value, std::string(9000, 'y'));

  auto missing = std::make_shared<test::Answer>();
  {
    auto request =
        test::make_request(hostkit::kChannelFetchCommand, test::json_body(R"({"id":1})"), missing);
    // The first fetch removed id 1, so this one fails with the not-found message.
    store.handle_fetch(request);
  }
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->value, "channel data not found");
}

TEST(Channels, ParkAndTakeFromManyThreads) {
  ChannelStore store;
  const nlohmann::json big = std::string(10000, 'z');
  std::vector<std::thread> threads;
  std::atomic<int> taken{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string script = store.message_script("main", t, big);
        // The parked id is the last argument, e.g. "channelData(3, 0, 17);": rfind(", ") lands
        // before "17);", and stoull stops at ')', giving 17.
        const size_t open = script.rfind(", ") + 2;
        const uint64_t id = std::stoull(script.substr(open));
        // Each thread takes only ids it parked itself, so all 8 × 50 = 400 takes must succeed and
        // the store ends empty.
        if (store.take("main", id)) ++taken;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken.load(), 400);
  EXPECT_EQ(store.parked_count(), 0u);
}

TEST(PageEvents, RegistryDeliversToListenersAndForgets) {
  hostkit::PageEvents events;
  // Arguments are event name, web view label, window label and callback id; value() yields the
  // listener id.
  const uint32_t a = events.listen("lx:deep-link", "main", "main", 5).value();
  const uint32_t b = events.listen("lx:deep-link", "panel", "main", 6).value();
  events.listen("other", "main", "main", 7).value();
  EXPECT_NE(a, b);

  // Only the two lx:deep-link listeners match; the "other" listener gets nothing.
  auto deliveries = events.emit("lx:deep-link", nlohmann::json::array({"lorivex://x"}));
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].webview_label, "main");
  // runCallback gets the listener's callback id (5) and an object with the event name, the
  // listener id and the payload.
  EXPECT_EQ(deliveries[0].script,
            "window.__HOSTKIT_INTERNALS__.runCallback(5, "
            "{\"event\":\"lx:deep-link\",\"id\":" +
                std::to_string(a) + ",\"payload\":[\"lorivex://x\"]});");

  // emit_to matches the web view label "panel" or the window label; only listener b has either
  // equal to "panel".
  EXPECT_EQ(events.emit_to("panel", "lx:deep-link", 1).size(), 1u);
  EXPECT_EQ(events.emit_to("main", "lx:deep-link", 1).size(), 2u);  // window label matches both
  EXPECT_TRUE(events.emit_to("nobody", "lx:deep-link", 1).empty());

  // unlisten removes by event and listener id and reports whether something was removed; the
  // second call finds nothing.
  EXPECT_TRUE(events.unlisten("lx:deep-link", a));
  EXPECT_FALSE(events.unlisten("lx:deep-link", a));
  // Dropping panel removes listener b, so lx:deep-link has no listeners left, while the "other"
  // listener on main remains.
  events.forget_webview("panel");
  EXPECT_TRUE(events.emit("lx:deep-link", 1).empty());
  EXPECT_EQ(events.emit("other", 1).size(), 1u);

  // Empty event names and names containing a space are refused.
  EXPECT_FALSE(events.listen("", "main", "main", 1).ok());
  EXPECT_FALSE(events.listen("has space", "main", "main", 1).ok());
}

TEST(PageEvents, PayloadCannotBreakOutOfTheScript) {
  hostkit::PageEvents events;
  events.listen("e", "main", "main", 1).value();
  // The payload tries to close the string and the call, adds a U+2028 line separator and a closing
  // script tag.
  const std::string hostile = "\");alert(1);//\u2028</script>";
  auto deliveries = events.emit("e", hostile);
  ASSERT_EQ(deliveries.size(), 1u);
  // Everything outside ASCII is escaped and quotes stay inside the string.
  EXPECT_NE(deliveries[0].script.find(R"(\");alert(1);//\u2028</script>)"), std::string::npos);
}

}  // namespace
