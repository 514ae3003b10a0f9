// The save dialog is built on the event loop while its caller waits, so a
// call made on the loop itself could never be answered: it stops the
// program with a message that names the mistake instead of hanging.
#include <gtest/gtest.h>

#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/main_thread.hpp"

namespace {

TEST(SaveDialogThread, ACallOnTheEventLoopStopsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        gtk::mark_main_thread();
        gtk::GtkDialogs dialogs;
        (void)dialogs.show_save_dialog({});
      },
      "show_save_dialog waits for the event loop and must not run on it");
}

}  // namespace
