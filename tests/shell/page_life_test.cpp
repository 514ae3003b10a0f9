// What the shell follows of a web view's pages: which page is shown, the
// messages held for its own page, and the pauses before a reload.

#include <gtest/gtest.h>

#include <vector>

#include "shell/held_messages.hpp"
#include "shell/page_tracker.hpp"
#include "shell/reload_backoff.hpp"

namespace {

using hostkit::HeldMessages;
using hostkit::PageTracker;
using hostkit::ReloadBackoff;

constexpr char kOwn[] = "hostkit://localhost";

TEST(PageTracker, APageEndsWithItsCommitOrItsProcess) {
  PageTracker pages(kOwn);
  EXPECT_EQ(pages.current("main"), 0u);
  EXPECT_FALSE(pages.shows_own_page("main", 0));
  EXPECT_FALSE(pages.own_page_loaded("main"));

  pages.load_started("main");
  pages.load_committed("main", "hostkit://localhost/index.html");
  const auto first = pages.current("main");
  EXPECT_TRUE(pages.shows_own_page("main", first));
  EXPECT_FALSE(pages.own_page_loaded("main"));  // still loading
  pages.load_finished("main");
  EXPECT_TRUE(pages.own_page_loaded("main"));

  // A new load leaves the old page in place until it commits, but the page
  // is about to go: nothing waits for it any more.
  pages.load_started("main");
  EXPECT_TRUE(pages.shows_own_page("main", first));
  EXPECT_FALSE(pages.own_page_loaded("main"));
  pages.load_committed("main", "HOSTKIT://LOCALHOST/admin.html");
  const auto second = pages.current("main");
  EXPECT_NE(second, first);
  EXPECT_FALSE(pages.shows_own_page("main", first));
  EXPECT_TRUE(pages.shows_own_page("main", second));
  pages.load_finished("main");
  EXPECT_TRUE(pages.own_page_loaded("main"));

  // A load that never commits (cancelled, failed) leaves the old page.
  pages.load_started("main");
  pages.load_finished("main");
  EXPECT_TRUE(pages.own_page_loaded("main"));
  EXPECT_EQ(pages.current("main"), second);

  pages.page_gone("main");
  EXPECT_FALSE(pages.shows_own_page("main", second));
  EXPECT_FALSE(pages.own_page_loaded("main"));
  EXPECT_EQ(pages.current("other"), 0u);
}

TEST(PageTracker, OnlyTheAssetOriginIsOwn) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"hostkit://localhost/", true},
      {"hostkit://localhost", true},
      {"hostkit://localhost/admin?x#y", true},
      {"hostkit://localhost.evil.test/", false},
      {"hostkit://localhost:8080/", false},
      {"http://127.0.0.1:8000/", false},
      {"https://localhost/", false},
      {"data:text/html,hostkit://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, own] : cases) {
    PageTracker pages(kOwn);
    pages.load_committed("main", url);
    pages.load_finished("main");
    EXPECT_EQ(pages.own_page_loaded("main"), own) << url;
    EXPECT_EQ(pages.shows_own_page("main", pages.current("main")), own) << url;
  }
}

TEST(HeldMessages, OneOnItsWayAtATimeInOrderEachUntilConfirmed) {
  HeldMessages held;
  EXPECT_FALSE(held.next());
  held.push("a");
  held.push("b");
  auto first = held.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->script, "a");
  EXPECT_FALSE(held.next());  // "a" is on its way
  held.push("c");

  // Not delivered: "a" stays first and goes again at the next chance.
  held.settle(first->id, false);
  auto again = held.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->script, "a");
  // A late answer to an earlier attempt changes nothing.
  held.settle(first->id, true);
  EXPECT_EQ(held.size(), 3u);

  std::vector<std::string> delivered;
  for (auto attempt = again; attempt; attempt = held.next()) {
    delivered.push_back(attempt->script);
    held.settle(attempt->id, true);
  }
  EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(held.size(), 0u);
}

TEST(HeldMessages, BeyondTheLimitTheOldestWaitingOneGoes) {
  HeldMessages held;
  for (size_t i = 0; i < HeldMessages::kMaxHeld; ++i) held.push(std::to_string(i));
  auto on_its_way = held.next();
  ASSERT_TRUE(on_its_way);
  held.push("new");
  EXPECT_EQ(held.size(), HeldMessages::kMaxHeld);
  // The one on its way is kept, the next oldest ("1") dropped.
  held.settle(on_its_way->id, true);
  auto next = held.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->script, "2");
  held.settle(next->id, true);

  for (int i = 0; i < 3; ++i) held.push("more");
  EXPECT_EQ(held.size(), HeldMessages::kMaxHeld);
  EXPECT_EQ(held.next()->script, "4");
}

TEST(ReloadBackoff, PauseGrowsWhileThePageKeepsDyingAndResetsOnceItSettles) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  ReloadBackoff backoff;
  ReloadBackoff::Clock::time_point now{};
  // Each death comes one second after the reload before it.
  const std::vector<milliseconds> expected = {
      milliseconds(0),    milliseconds(500),  milliseconds(1000),  milliseconds(2000),
      milliseconds(4000), milliseconds(8000), milliseconds(10000), milliseconds(10000)};
  for (const auto& pause : expected) {
    const auto scheduled = backoff.schedule(now);
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(*scheduled, pause);
    // Once per death: a second notice before the reload adds none.
    EXPECT_FALSE(backoff.schedule(now));
    backoff.reloaded();
    now += *scheduled + seconds(1);
  }
  // A page that ran long enough starts afresh.
  now += ReloadBackoff::kSettled;
  EXPECT_EQ(backoff.schedule(now), milliseconds(0));
}

}  // namespace
