// What a page registers ends with the page, and what the host sends reaches
// only the program's own pages: in the real web view, over reloads and
// navigations between the program's pages and to a page of another origin.

#include <gtest/gtest.h>

#include "shell/app_core.hpp"
#include "tests/gui/gui_app.hpp"
#include "tests/support/loopback_page_server.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

// The page listens to "fixture-ping"; gives the callback id it listens with.
uint32_t listen_to_ping() {
  const json handler = eval(R"(
    window.__pings = [];
    const internals = window.__HOSTKIT_INTERNALS__;
    const handler = internals.transformCallback(e => window.__pings.push(e.payload));
    await internals.invoke('plugin:event|listen',
                           {event: 'fixture-ping', target: {kind: 'Any'}, handler});
    return handler;)");
  return handler.is_number_unsigned() ? handler.get<uint32_t>() : 0;
}

TEST(PageLife, ListenersAndParkedDataEndWithTheirPage) {
  auto& core = *gui().app.core();
  const std::string navigations[] = {
      "location.href = 'hostkit://localhost/admin.html'",
      "location.href = 'hostkit://localhost/index.html'",
      "location.reload()",
      "history.back()",
  };
  for (const auto& navigation : navigations) {
    SCOPED_TRACE(navigation);
    const uint32_t old_handler = listen_to_ping();
    ASSERT_NE(old_handler, 0u);
    // Only this page's listener: none of an earlier page piled up.
    EXPECT_EQ(core.page_events.listeners("fixture-ping").size(), 1u);
    // A large message parked for this page that it never fetches.
    (void)core.channels.message_script("main", old_handler, std::string(20000, 'p'));
    ASSERT_GT(core.channels.parked_count(), 0u);

    ASSERT_TRUE(navigate_in_page(navigation));
    EXPECT_TRUE(core.page_events.listeners("fixture-ping").empty());
    EXPECT_EQ(core.channels.parked_count(), 0u);
    // A page that comes back is a fresh one: a page kept from before would
    // believe it still listened.
    EXPECT_EQ(eval("return typeof window.__pings;"), "undefined");

    // The new page has callbacks under the old page's numbers; none of them
    // hears what was meant for the old listener.
    eval("window.__stale = []; for (let i = 0; i <= " + std::to_string(old_handler) +
         "; i++) window.__HOSTKIT_INTERNALS__.transformCallback(p => window.__stale.push(p));"
         "return true;");
    EXPECT_EQ(invoke("plugin:event|emit", "{event: 'fixture-ping', payload: 1}")["ok"], true);
    EXPECT_EQ(invoke("plugin:app|version")["ok"], true);  // a round trip later
    EXPECT_EQ(eval("return window.__stale;"), json::array());
  }
  ASSERT_TRUE(load_fixture_page());
}

TEST(PageLife, APageOfAnotherOriginGetsNothingAndHeldMessagesWaitForTheOwnPage) {
  testing_support::LoopbackPageServer server([](const std::string&) {
    return testing_support::PageReply{200, "text/html", "<!doctype html><title>Elsewhere</title>"};
  });
  ASSERT_TRUE(load_page(server.origin() + "/"));
  // The page of the other origin has the channel script too, and callbacks
  // under the numbers a channel of the program's page would have.
  eval(
      "window.__got = []; for (let i = 0; i < 8; i++) "
      "window.__HOSTKIT_INTERNALS__.transformCallback(m => window.__got.push(m));"
      "return true;");
  auto& core = *gui().app.core();
  const size_t parked = core.channels.parked_count();
  for (uint32_t channel = 1; channel <= 8; ++channel) {
    gui().app.send_to_channel("main", channel, {{"secret", channel}});
    gui().app.send_to_channel("main", channel, {{"pad", std::string(20000, 'x')}});
  }
  gui().app.deliver_to_own_page("main", "window.__held = (window.__held || 0) + 1;");
  gui().app.deliver_to_own_page("main", "window.__held_after = window.__held;");
  drain_main_loop();
  EXPECT_EQ(eval("return [window.__got, window.__held === undefined];"),
            json::array({json::array(), true}));
  EXPECT_EQ(core.channels.parked_count(), parked);

  // Back on the program's page the held messages run, in order, once.
  ASSERT_TRUE(load_fixture_page());
  EXPECT_TRUE(eventually([] { return eval("return window.__held_after;") == 1; }, 60000));
  EXPECT_EQ(invoke("plugin:app|version")["ok"], true);
  EXPECT_EQ(eval("return window.__held;"), 1);

  // The own page, loaded, takes the next one at once.
  gui().app.deliver_to_own_page("main", "window.__held += 1;");
  EXPECT_TRUE(eventually([] { return eval("return window.__held;") == 2; }, 60000));
}

}  // namespace
}  // namespace gui_test
