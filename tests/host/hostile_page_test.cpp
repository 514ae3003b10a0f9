// A hostile page of the tests' own in the real program (frontend/hostile.js):
// command bodies nested far deeper than any real arguments are refused with
// a clear error, change nothing, and the program goes on.
#include <gtest/gtest.h>

#include "tests/host/program_session.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {
namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string refused(const std::string& command) {
  return fixture_line("hostile " + command + " error the arguments of command " + command +
                      " are nested deeper than 128 levels\n");
}

TEST(HostilePage, DeeplyNestedBodiesAreRefusedAndChangeNothing) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << display.problem();
  UserFolders folders;
  auto app = launch(folders, {"lorivex://fixture/hostile-bodies"}, {{"GTK_THEME", "Adwaita"}});
  ASSERT_TRUE(app->wait_for_output(fixture_line("hostile done"), 120s)) << app->output();
  const std::string output = app->output();

  // One with valid arguments beside the deep value: refused all the same.
  EXPECT_EQ(count(output, refused("lx_set_background")), 2u) << output;
  EXPECT_EQ(count(output, refused("plugin:event|emit")), 1u) << output;
  EXPECT_EQ(count(output, refused("plugin:window|theme")), 1u) << output;
  // Nothing happened: the theme is still the system's and the deep payload
  // never reached the listener; a payload at the limit does, whole.
  EXPECT_NE(output.find(fixture_line("hostile theme ok \"light\"\n")), std::string::npos) << output;
  EXPECT_NE(output.find(fixture_line("hostile limit ok null\n")), std::string::npos) << output;
  EXPECT_EQ(count(output, fixture_line("hostile event ")), 2u) << output;
  EXPECT_EQ(count(output, fixture_line("hostile event depth 127\n")), 1u) << output;
  EXPECT_EQ(count(output, fixture_line("hostile failed")), 0u) << output;

  // The program is still there and ends normally.
  const auto window = testing_support::wait_for_mapped_window(kWindowTitle, 30s);
  ASSERT_TRUE(window) << app->output();
  ASSERT_TRUE(testing_support::request_close(window->id));
  EXPECT_EQ(app->wait(30s), 0) << app->output();
}

}  // namespace
}  // namespace host_testing
