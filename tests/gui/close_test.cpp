// plugin:window|close from the page closes "main", the only window, and so
// ends the event loop. In a program of its own: nothing runs after it.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

TEST(CloseFromPage, ClosesMainAndEndsTheLoop) {
  ASSERT_TRUE(gui().window().is_visible().value());
  (void)invoke("plugin:window|close", "{label: 'main'}");  // the answer may not make it back
  EXPECT_TRUE(eventually([] { return gui().loop_ended.load(); }, 15000));
  EXPECT_EQ(gui().app.get_window("main"), nullptr);
}

}  // namespace
}  // namespace gui_test
