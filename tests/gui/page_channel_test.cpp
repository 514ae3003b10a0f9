// Data over the channel both ways: a large raw body into the host, channel
// messages and events out to the page.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

// Filling and sending 50 MB takes the page far longer on a starved machine
// than any other script here; this only bounds the wait for its answer.
constexpr auto kSlowPageDeadline = std::chrono::minutes(3);

// The byte at `i` of the page's test body (the same formula as in the page).
uint8_t pattern_byte(uint32_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 24); }

// What test_checksum answers for the first `size` bytes of the test body.
json pattern_checksum(uint32_t size) {
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < size; ++i) hash = (hash ^ pattern_byte(i)) * 16777619u;
  return {{"size", size}, {"fnv1a", hash}};
}

TEST(PageChannel, FiftyMegabyteRawBodyArrivesIntact) {
  constexpr uint32_t kSize = 50u * 1024 * 1024;

  const std::string script =
      "const bytes = new Uint8Array(" + std::to_string(kSize) +
      ");"
      "for (let i = 0; i < bytes.length; i++) bytes[i] = Math.imul(i, 2654435761) >>> 24;"
      "try { return {ok: true, value: await "
      "window.__HOSTKIT_INTERNALS__.invoke('test_checksum', bytes)}; }"
      "catch (e) { return {ok: false, value: String(e)}; }";
  const json answer = eval(script, kSlowPageDeadline);
  EXPECT_EQ(answer, (json{{"ok", true}, {"value", pattern_checksum(kSize)}}));
}

// The length a request declares only sizes the host's buffer: declared
// wrong, too large or not at all, the body still arrives whole.
TEST(PageChannel, RawBodyArrivesWholeWhateverLengthItDeclares) {
  constexpr uint32_t kSize = 300001;
  const json answers = eval("const bytes = new Uint8Array(" + std::to_string(kSize) + R"();
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.imul(i, 2654435761) >>> 24;
    const browserFetch = window.fetch;
    const answers = [];
    try {
      for (const declared of [null, '0', '1', '300000', '300002', '99999999999999999999', 'x']) {
        window.fetch = (url, init) => {
          if (declared === null) delete init.headers['Hostkit-Body-Length'];
          else init.headers['Hostkit-Body-Length'] = declared;
          return browserFetch(url, init);
        };
        answers.push(await window.__HOSTKIT_INTERNALS__.invoke('test_checksum', bytes));
      }
    } finally {
      window.fetch = browserFetch;
    }
    return answers;)");
  EXPECT_EQ(answers, json(std::vector<json>(7, pattern_checksum(kSize))));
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

// The page reads each answer's type from its Content-Type header, as it would
// from a web server: command answers (JSON, binary, errors) and files.
TEST(PageChannel, AnswersCarryTheirContentTypeHeader) {
  const json seen = eval(R"(
    const types = [];
    const plainFetch = window.fetch;
    window.fetch = async (...args) => {
      const response = await plainFetch(...args);
      types.push(response.headers.get('content-type'));
      return response;
    };
    const internals = window.__HOSTKIT_INTERNALS__;
    let echoed;
    try {
      await internals.invoke('plugin:app|version');
      echoed = await internals.invoke('test_echo', new Uint8Array([1, 2, 250]));
      await internals.invoke('lx_set_background', {}).catch(() => null);
    } finally {
      window.fetch = plainFetch;
    }
    const file = path => fetch(path).then(r => r.headers.get('content-type'));
    return {commands: types,
            echoed: echoed instanceof ArrayBuffer ? Array.from(new Uint8Array(echoed)) : echoed,
            root: await file('/'), page: await file('/index.html'),
            route: await file('/some/client/route'), script: await file('/sample.js')};)");
  EXPECT_EQ(seen["commands"],
            json::array({"application/json", "application/octet-stream", "application/json"}))
      << seen;
  EXPECT_EQ(seen["echoed"], json::array({1, 2, 250})) << seen;
  EXPECT_EQ(seen["root"], "text/html") << seen;
  EXPECT_EQ(seen["page"], "text/html") << seen;
  EXPECT_EQ(seen["route"], "text/html") << seen;
  EXPECT_EQ(seen["script"], "text/javascript") << seen;
}

}  // namespace
}  // namespace gui_test
