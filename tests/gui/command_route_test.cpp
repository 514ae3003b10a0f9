// JSON commands of the page's own top frame travel as script messages through
// a bridge that the page's scripts cannot reach; raw bytes and everything
// else go by fetch. Both routes must answer alike and refuse alike: no
// subframe and no page of another origin reaches the bridge.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"
#include "tests/support/loopback_page_server.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

// A well-formed request to the bridge, as the page's side of the channel
// sends it; true when something took it.
constexpr char kBridgeTaken[] = R"((() => {
    const request = new CustomEvent('hostkit:command', {
      detail: {id: 1, cmd: 'test_record', body: '{}', key: 'guessed'}, cancelable: true});
    return !document.dispatchEvent(request);
  })())";

// A fresh fixture page: loading the address it already shows would leave the
// old document answering for a moment.
bool fresh_fixture_page() { return navigate_in_page("location.href = 'hostkit://localhost/'"); }

constexpr char kMessageHandlerSeen[] =
    "!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostkit)";

TEST(CommandRoute, JsonCommandsAnswerAlikeOnBothRoutes) {
  ASSERT_TRUE(fresh_fixture_page());
  const int records = gui().record_calls;
  // Each command once as the page sends it, then once with fetch wrapped (a
  // page that watches its fetches keeps seeing its commands there).
  const json seen = eval(R"(
    const internals = window.__HOSTKIT_INTERNALS__;
    let bridged = 0;
    const count = () => { bridged++; };
    document.addEventListener('hostkit:command', count, true);
    const settle = async (call) => {
      const before = bridged;
      let answer;
      try {
        const value = await call();
        answer = {ok: true,
                  value: value instanceof ArrayBuffer ? {bytes: Array.from(new Uint8Array(value))}
                                                      : value};
      } catch (e) {
        answer = {ok: false, value: (e instanceof Error) ? 'thrown: ' + e.message : e};
      }
      return {answer, bridged: bridged - before};
    };
    const calls = [
      ['plugin:app|version', {}],
      ['test_record', {}],
      ['test_bytes', {}],
      ['test_checksum', {}],
      ['lx_set_background', {}],
      ['lx_set_background', {dark: 'yes', preference: 7}],
      ['no_such_command', {a: [1, 'two']}],
      ['plugin:event|emit', {event: 'route-check', payload: 'é中\u0001"\\</script>'}],
    ];
    const results = [];
    for (const [cmd, args] of calls) {
      const message = await settle(() => internals.invoke(cmd, args));
      const plainFetch = window.fetch;
      window.fetch = (...a) => plainFetch(...a);
      let fetched;
      try {
        fetched = await settle(() => internals.invoke(cmd, args));
      } finally {
        window.fetch = plainFetch;
      }
      results.push({cmd, message, fetched});
    }
    const raw = await settle(() => internals.invoke('test_echo', new Uint8Array([1, 2, 250])));
    const ownHeaders = await settle(
        () => internals.invoke('plugin:app|version', {}, {headers: {'X-Caller': 'page'}}));
    document.removeEventListener('hostkit:command', count, true);
    return {results, raw, ownHeaders};)");
  ASSERT_TRUE(seen.contains("results")) << seen;
  for (const auto& result : seen["results"]) {
    EXPECT_EQ(result["message"]["bridged"], 1) << result;
    EXPECT_EQ(result["fetched"]["bridged"], 0) << result;
    EXPECT_EQ(result["message"]["answer"], result["fetched"]["answer"]) << result;
  }
  // The answers themselves, so that two equal faults cannot pass.
  EXPECT_EQ(seen["results"][0]["message"]["answer"]["ok"], true) << seen;
  json all_bytes = json::array();
  for (int i = 0; i < 256; ++i) all_bytes.push_back(i);
  EXPECT_EQ(seen["results"][2]["message"]["answer"]["value"], (json{{"bytes", all_bytes}})) << seen;
  EXPECT_EQ(seen["results"][3]["message"]["answer"],
            (json{{"ok", false}, {"value", "expected raw bytes"}}))
      << seen;
  EXPECT_EQ(gui().record_calls, records + 2);

  // Raw bytes and a caller's own headers go by fetch.
  EXPECT_EQ(seen["raw"],
            (json{{"answer", {{"ok", true}, {"value", {{"bytes", {1, 2, 250}}}}}}, {"bridged", 0}}))
      << seen;
  EXPECT_EQ(seen["ownHeaders"]["bridged"], 0) << seen;
  EXPECT_EQ(seen["ownHeaders"]["answer"], seen["results"][0]["message"]["answer"]) << seen;
}

TEST(CommandRoute, SubframesReachNeitherRoute) {
  ASSERT_TRUE(fresh_fixture_page());
  const int records = gui().record_calls;
  // One subframe of the page's own origin and one of an opaque origin (a
  // sandbox); each reports what it reached.
  const json reports = eval(R"(
    const frames = {own: null, foreign: 'allow-scripts'};
    const reports = {};
    await Promise.all(Object.entries(frames).map(([name, sandbox]) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      if (sandbox) frame.setAttribute('sandbox', sandbox);
      frame.srcdoc = '<script src="/frame_probe.js"></' + 'script>';
      const listener = (event) => {
        if (event.source !== frame.contentWindow) return;
        window.removeEventListener('message', listener);
        reports[name] = event.data;
        resolve();
      };
      window.addEventListener('message', listener);
      document.body.appendChild(frame);
    })));
    return reports;)");
  ASSERT_TRUE(reports.contains("own") && reports.contains("foreign")) << reports;
  EXPECT_EQ(reports["own"]["origin"], "hostkit://localhost") << reports;
  EXPECT_EQ(reports["foreign"]["origin"], "null") << reports;
  for (const auto& [name, report] : reports.items()) {
    EXPECT_EQ(report["probe"]["messageHandler"], false) << name << ": " << report;
    EXPECT_EQ(report["probe"]["internals"], false) << name << ": " << report;
    EXPECT_EQ(report["probe"]["taken"], false) << name << ": " << report;
  }
  EXPECT_EQ(gui().record_calls, records);
  EXPECT_EQ(invoke("test_record")["ok"], true);  // the top frame still reaches it
  EXPECT_EQ(gui().record_calls, records + 1);
}

TEST(CommandRoute, PagesOfAnotherOriginReachNoBridge) {
  testing_support::LoopbackPageServer server([](const std::string&) {
    return testing_support::PageReply{200, "text/html",
                                      "<!doctype html><title>Elsewhere</title><p>remote</p>"};
  });
  const std::string pages[] = {server.origin() + "/",
                               "data:text/html,<!doctype html><title>Elsewhere</title>"};
  const int records = gui().record_calls;
  for (const auto& page : pages) {
    ASSERT_TRUE(load_page(page)) << page;
    EXPECT_EQ(eval(std::string("return ") + kMessageHandlerSeen + ";"), false) << page;
    EXPECT_EQ(eval(std::string("return ") + kBridgeTaken + ";"), false) << page;
    // The page's side falls back to fetch, where the origin check refuses it.
    EXPECT_EQ(invoke("test_record")["ok"], false) << page;
  }
  EXPECT_EQ(gui().record_calls, records);

  ASSERT_TRUE(load_fixture_page());
  EXPECT_EQ(eval(std::string("return ") + kMessageHandlerSeen + ";"), false);
  EXPECT_EQ(invoke("test_record")["ok"], true);
}

}  // namespace
}  // namespace gui_test
