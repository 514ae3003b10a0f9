// A page from another origin in "main" gets nothing: the channel key is put
// into every page, so the origin check alone stands between it and the host.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"
#include "tests/support/loopback_page_server.hpp"

namespace gui_test {
namespace {

TEST(RemoteOrigin, PageFromAnotherOriginIsRefusedEverything) {
  testing_support::LoopbackPageServer server([](const std::string&) {
    return testing_support::PageReply{200, "text/html",
                                      "<!doctype html><title>Elsewhere</title><p>remote</p>"};
  });
  struct Case {
    std::string command;
    std::string args;
  };
  const Case cases[] = {
      {"plugin:app|version", "{}"},
      {"plugin:window|minimize", "{label: 'main'}"},
      {"plugin:window|toggle_maximize", "{label: 'main'}"},
      {"lx_set_background", "{dark: true, preference: 'dark'}"},
      {"test_record", "{}"},
  };
  const std::string pages[] = {server.origin() + "/",
                               "data:text/html,<!doctype html><title>Elsewhere</title>"};
  auto& window = gui().window();
  for (const auto& page : pages) {
    ASSERT_TRUE(load_page(page)) << page;
    const auto colour = window.background_color();
    const auto theme = window.own_theme();
    const int records = gui().record_calls;
    for (const Case& c : cases) {
      const auto answer = invoke(c.command, c.args);
      EXPECT_EQ(answer["ok"], false) << page << " " << c.command << ": " << answer;
      // The refusal carries no CORS header, so the page may not even read
      // it; when it can, it is the grant check's text.
      if (answer["value"].is_string() &&
          answer["value"].get<std::string>().rfind("thrown:", 0) != 0) {
        EXPECT_EQ(answer["value"], "Command " + c.command + " not allowed by ACL");
      }
    }
    EXPECT_EQ(gui().record_calls, records) << page;
    EXPECT_EQ(window.background_color(), colour) << page;
    EXPECT_EQ(window.own_theme(), theme) << page;
    EXPECT_FALSE(window.is_minimized().value()) << page;
    EXPECT_FALSE(window.is_maximized().value()) << page;
  }

  ASSERT_TRUE(load_fixture_page());
  EXPECT_EQ(invoke("plugin:app|version")["ok"], true);
}

}  // namespace
}  // namespace gui_test
