// plugin:window|close from the page closes "main", the only window, and so
// ends the event loop. In a program of its own: nothing runs after it.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

TEST(CloseFromPage, ClosesMainAndEndsTheLoop) {
  ASSERT_TRUE(gui().window().is_visible().value());
  // Sent a moment later, once this script has answered: the page goes away
  // with the window and the loop.
  EXPECT_EQ(eval("setTimeout(() => window.__HOSTKIT_INTERNALS__.invoke('plugin:window|close',"
                 " {label: 'main'}), 300); return true;"),
            true);
  EXPECT_TRUE(eventually([] { return gui().loop_ended.load(); }, 15000));
  EXPECT_EQ(gui().app.get_window("main"), nullptr);
}

}  // namespace
}  // namespace gui_test
