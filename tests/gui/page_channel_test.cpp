// Data over the channel both ways: a large raw body into the host, channel
// messages and events out to the page.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

// The byte at `i` of the page's test body (the same formula as in the page).
uint8_t pattern_byte(uint32_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 24); }

TEST(PageChannel, FiftyMegabyteRawBodyArrivesIntact) {
  constexpr uint32_t kSize = 50u * 1024 * 1024;
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < kSize; ++i) hash = (hash ^ pattern_byte(i)) * 16777619u;

  const std::string script =
      "const bytes = new Uint8Array(" + std::to_string(kSize) +
      ");"
      "for (let i = 0; i < bytes.length; i++) bytes[i] = Math.imul(i, 2654435761) >>> 24;"
      "try { return {ok: true, value: await "
      "window.__HOSTKIT_INTERNALS__.invoke('test_checksum', bytes)}; }"
      "catch (e) { return {ok: false, value: String(e)}; }";
  // Filling and sending 50 MB takes a while on a busy machine.
  const json answer = eval(script, std::chrono::minutes(3));
  EXPECT_EQ(answer, (json{{"ok", true}, {"value", {{"size", kSize}, {"fnv1a", hash}}}}));
}

TEST(PageChannel, ChannelMessagesArriveInOrderSmallAndLarge) {
  const json id = eval(
      "window.__received = [];"
      "return window.__HOSTKIT_INTERNALS__.transformCallback(m => window.__received.push(m));");
  ASSERT_TRUE(id.is_number_unsigned()) << id;

  // Large ones (over 8 KiB) are fetched by the page, small ones come inline;
  // the order must hold across both.
  std::vector<json> sent;
  for (int i = 0; i < 6; ++i) {
    const bool large = i % 2 == 1;
    sent.push_back({{"index", i}, {"pad", std::string(large ? 20000 + i * 1000 : 10, 'a' + i)}});
  }
  sent.push_back({{"index", 6}, {"text", "é中\u0001\"\\</script>"}});
  for (const auto& message : sent) gui().app.send_to_channel("main", id.get<uint32_t>(), message);

  ASSERT_TRUE(eventually([&] { return eval("return window.__received.length;") == sent.size(); }));
  EXPECT_EQ(eval("return window.__received;"), json(sent));
}

TEST(PageChannel, EmittedEventReachesTheListener) {
  const json listened = eval(R"(
    window.__events = [];
    const internals = window.__HOSTKIT_INTERNALS__;
    const handler = internals.transformCallback(e => window.__events.push(e));
    return await internals.invoke('plugin:event|listen',
                                  {event: 'fixture-ping', target: {kind: 'Any'}, handler});)");
  ASSERT_TRUE(listened.is_number()) << listened;

  EXPECT_EQ(invoke("plugin:event|emit", "{event: 'other-event', payload: 0}")["ok"], true);
  EXPECT_EQ(invoke("plugin:event|emit", "{event: 'fixture-ping', payload: {n: 7}}")["ok"], true);
  ASSERT_TRUE(eventually([] { return eval("return window.__events.length;") == 1; }));
  const json event = eval("return window.__events[0];");
  EXPECT_EQ(event["event"], "fixture-ping") << event;
  EXPECT_EQ(event["payload"], (json{{"n", 7}})) << event;

  // After unlisten nothing more arrives.
  EXPECT_EQ(invoke("plugin:event|unlisten",
                   "{event: 'fixture-ping', eventId: " + listened.dump() + "}")["ok"],
            true);
  EXPECT_EQ(invoke("plugin:event|emit", "{event: 'fixture-ping', payload: {n: 8}}")["ok"], true);
  EXPECT_EQ(invoke("plugin:app|version")["ok"], true);  // a round trip later
  EXPECT_EQ(eval("return window.__events.length;"), 1);
}

}  // namespace
}  // namespace gui_test
