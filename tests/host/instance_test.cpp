// One instance per user: later launches hand their command line to the
// running program and end; a lock held by a process that no longer answers
// makes a launch give up quietly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/host/program_session.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {
namespace {

using testing_support::find_x_window;
using testing_support::request_close;
using testing_support::wait_for_mapped_window;

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ready()) << display_.problem(); }
  PrivateDisplay display_;
  UserFolders folders_;
};

TEST_F(InstanceTest, SecondLaunchesHandOverAndOnlyASingleUrlBecomesADeepLink) {
  auto first = launch(folders_);
  ASSERT_TRUE(first->wait_for_output(fixture_line("loaded"), 60s)) << first->output();
  ASSERT_TRUE(wait_for_mapped_window(kWindowTitle, 30s));

  // None of these is a deep link; each launch still ends at once with 0.
  const std::vector<std::vector<std::string>> no_link = {
      {},
      {"lorivex:a", "extra"},
      {"lorivex:a", "lorivex:b"},
      {"not a url"},
      {"https://example.com/x"},
  };
  for (const auto& args : no_link) {
    auto second = launch(folders_, args);
    EXPECT_EQ(second->wait(30s), 0) << second->output();
    EXPECT_EQ(second->output().find(fixture_line("")), std::string::npos);
  }
  // Single URLs go through last, so the page has seen every earlier
  // hand-over by the time it logs them. Quotes and backslashes reach the page
  // as they were given.
  for (const char* url : {"lorivex:say\"hi\"\\there", "LORIVEX:Open"}) {
    auto second = launch(folders_, {url});
    EXPECT_EQ(second->wait(30s), 0) << second->output();
  }
  ASSERT_TRUE(first->wait_for_output(fixture_line("deep-link [\"lorivex:Open\"]"), 30s))
      << first->output();
  ASSERT_TRUE(first->wait_for_output(fixture_line("current [\"lorivex:Open\"]"), 30s))
      << first->output();
  const std::string output = first->output();
  const auto quoted = output.find(fixture_line(R"(deep-link ["lorivex:say\"hi\"\\there"])"));
  EXPECT_NE(quoted, std::string::npos) << output;
  EXPECT_LT(quoted, output.find(fixture_line("deep-link [\"lorivex:Open\"]")));
  EXPECT_EQ(count(output, fixture_line("deep-link")), 2u) << output;

  EXPECT_TRUE(first->running());
  const auto window = find_x_window(kWindowTitle);
  ASSERT_TRUE(window && window->mapped);
  ASSERT_TRUE(request_close(window->id));
  EXPECT_EQ(first->wait(30s), 0) << first->output();

  // With the first instance gone, the next launch is a first instance again.
  auto again = launch(folders_);
  ASSERT_TRUE(again->wait_for_output(fixture_line("loaded"), 60s)) << again->output();
}

// A second launch decides before it needs a display: without DISPLAY (and
// WAYLAND_DISPLAY) it still hands its URL over and ends with 0.
TEST_F(InstanceTest, SecondLaunchWithoutADisplayHandsOver) {
  auto first = launch(folders_);
  ASSERT_TRUE(first->wait_for_output(fixture_line("loaded"), 60s)) << first->output();
  ASSERT_TRUE(wait_for_mapped_window(kWindowTitle, 30s));

  auto second = launch(folders_, {"lorivex:headless"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(second->wait(30s), 0) << second->output();
  EXPECT_EQ(second->output().find("failed to run"), std::string::npos) << second->output();
  EXPECT_TRUE(first->wait_for_output(fixture_line("deep-link [\"lorivex:headless\"]"), 30s))
      << first->output();
  EXPECT_TRUE(first->running());
}

// With no instance to hand over to, a launch without a display is a first
// instance that cannot start its windows: it stops as it always has.
TEST_F(InstanceTest, FirstLaunchWithoutADisplayStops) {
  auto app = launch(folders_, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_NE(app->wait(30s), 0) << app->output();
  EXPECT_NE(app->output().find("failed to run Lorivex desktop: "), std::string::npos)
      << app->output();
}

TEST_F(InstanceTest, LockHeldWithoutAnswerMakesALaunchGiveUp) {
  const std::string lock_path = folders_.runtime() + "/" + kIdentifier + "-sim";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  auto app = launch(folders_);
  EXPECT_EQ(app->wait(30s), 0) << app->output();
  EXPECT_FALSE(find_x_window(kWindowTitle));
  EXPECT_EQ(app->output().find(fixture_line("loaded")), std::string::npos);
  ::close(lock);
}

}  // namespace
}  // namespace host_testing
