// Deep links reach the program's own page, exactly once each and in order,
// whatever the page is doing when they come: away on another origin, or
// gone with its process.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "tests/host/program_session.hpp"
#include "tests/support/loopback_page_server.hpp"

namespace host_testing {
namespace {

using testing_support::LoopbackPageServer;
using testing_support::PageReply;

std::string delivered(const std::string& url) {
  return fixture_line("deep-link [\"" + url + "\"]");
}

class DeepLinkDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ready()) << display_.problem();
    app_ = launch(folders_);
    ASSERT_TRUE(app_->wait_for_output(fixture_line("loaded"), 60s)) << app_->output();
    // A first link, once it is there, shows the page has loaded for the host too.
    hand_over("lorivex:warm-up");
    ASSERT_TRUE(app_->wait_for_output(delivered("lorivex:warm-up"), 60s)) << app_->output();
  }

  // A second launch with `url`: it ends once the program has taken the link.
  void hand_over(const std::string& url) {
    auto second = launch(folders_, {url});
    EXPECT_EQ(second->wait(60s), 0) << second->output();
  }

  PrivateDisplay display_;
  UserFolders folders_;
  std::unique_ptr<testing_support::ChildProcess> app_;
};

// Logs the links it sees, tells when the host has answered a request of its
// own (so the host knows it is there), and goes back when the test says so.
constexpr char kRemotePage[] = R"(<!doctype html>
<title>Elsewhere</title>
<script>
  function log(text) { console.log("lx-fixture remote " + text); }
  window.addEventListener("lx:deep-link", function (event) {
    log("saw " + JSON.stringify(event.detail));
  });
  function goBackWhenTold() {
    fetch("/back").then(function (answer) {
      if (answer.status === 200) history.back(); else setTimeout(goBackWhenTold, 50);
    }, function () { setTimeout(goBackWhenTold, 50); });
  }
  fetch("ipc://localhost/plugin%3Aapp%7Cversion", { method: "POST", body: "{}" })
    .catch(function () {})
    .then(function () { log("ready"); goBackWhenTold(); });
</script>
)";

TEST_F(DeepLinkDeliveryTest, APageOfAnotherOriginNeverSeesALinkItWaitsForTheOwnPage) {
  std::atomic<bool> go_back{false};
  LoopbackPageServer server([&](const std::string& path) {
    if (path == "/back") return PageReply{go_back ? 200 : 204, "text/plain", ""};
    return PageReply{200, "text/html; charset=utf-8", kRemotePage};
  });
  hand_over("lorivex://fixture/visit?" + server.origin() + "/elsewhere");
  ASSERT_TRUE(app_->wait_for_output(fixture_line("remote ready"), 60s)) << app_->output();

  const std::string code = "lorivex://auth/callback?code=s3cret";
  hand_over(code);
  go_back = true;
  ASSERT_TRUE(app_->wait_for_output(delivered(code), 60s)) << app_->output();
  ASSERT_TRUE(app_->wait_for_output(fixture_line("current [\"" + code + "\"]"), 60s));
  const std::string output = app_->output();
  EXPECT_EQ(output.find(fixture_line("remote saw")), std::string::npos) << output;
  EXPECT_EQ(count(output, delivered(code)), 1u) << output;
  // It came to the program's page after that page was back.
  EXPECT_LT(output.rfind(fixture_line("listening")), output.find(delivered(code))) << output;
  EXPECT_EQ(count(output, fixture_line("listening")), 2u) << output;
}

TEST_F(DeepLinkDeliveryTest, LinksOfAPageWhoseProcessDiedReachTheReloadedPageOnceEach) {
  const auto pages = web_processes(app_->pid());
  ASSERT_FALSE(pages.empty());
  // Frozen, the page's process cannot run the link handed over now; then it
  // dies without ever having run it.
  FrozenProcesses frozen;
  for (pid_t pid : pages) frozen.freeze(pid);
  hand_over("lorivex:first");
  for (pid_t pid : pages) ::kill(pid, SIGKILL);
  hand_over("lorivex:second");

  // The entry page comes back and gets both, in order, once each.
  ASSERT_TRUE(app_->wait_for_output(delivered("lorivex:second"), 60s)) << app_->output();
  std::string output = app_->output();
  EXPECT_EQ(count(output, fixture_line("listening")), 2u) << output;
  const size_t reloaded = output.rfind(fixture_line("listening"));
  const size_t first = output.find(delivered("lorivex:first"));
  EXPECT_EQ(count(output, delivered("lorivex:first")), 1u) << output;
  EXPECT_EQ(count(output, delivered("lorivex:second")), 1u) << output;
  EXPECT_LT(reloaded, first) << output;
  EXPECT_LT(first, output.find(delivered("lorivex:second"))) << output;

  // The new page takes a later link at once.
  hand_over("lorivex:third");
  ASSERT_TRUE(app_->wait_for_output(delivered("lorivex:third"), 60s)) << app_->output();
  EXPECT_TRUE(app_->running());
}

}  // namespace
}  // namespace host_testing
