// lx_save_file with the real GTK "save as" dialog on a display (Xvfb):
// the dialog is read from inside the process and answered with xdotool,
// as a person at the keyboard would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "host/src/save_file.hpp"
#include "platform/linux/gtk/gtk_window.hpp"
#include "platform/linux/gtk/main_thread.hpp"
#include "shell/app_core.hpp"
#include "tests/save_file/save_test_support.hpp"

// Last: X11's headers define macros (Status, None, Bool) that clash with ours.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

using namespace save_test;

// Upper bound on the whole exchange before the loop stops and the test fails with "no answer"; the
// poll interval sets how often the answer and the screen are checked.
constexpr guint kAnswerWaitMs = 60000;
constexpr guint kPollMs = 100;

// What the dialog showed when it was first seen.
struct ShownDialog {
  bool seen = false;
  std::string current_name;
  std::vector<std::string> filter_names;
  std::string selected_filter;
};

// Keeps the last mapped file chooser among the toplevels, so a dialog not yet on screen yields
// null and the poll retries on its next tick; only the list is freed, not the windows in it.
GtkWidget* find_open_file_chooser() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    auto* widget = GTK_WIDGET(it->data);
    if (GTK_IS_FILE_CHOOSER(widget) && gtk_widget_get_mapped(widget)) found = widget;
  }
  g_list_free(toplevels);
  return found;
}

// Captures the proposed name, every filter name and the selected filter when the dialog is first
// seen, because the dialog has closed by the time the test asserts; the current name is an owned
// string and is freed here.
ShownDialog read_dialog(GtkWidget* widget) {
  ShownDialog shown;
  shown.seen = true;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
  if (gchar* name = gtk_file_chooser_get_current_name(chooser)) {
    shown.current_name = name;
    g_free(name);
  }
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* it = filters; it; it = it->next)
    shown.filter_names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(it->data)));
  g_slist_free(filters);
  if (GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser))
    shown.selected_filter = gtk_file_filter_get_name(selected);
  return shown;
}

// Runs xdotool through the shell and fails the test on a nonzero exit; the ASSERT returns only
// from this helper, not from the caller.
void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Single quotes make the shell pass the path to xdotool as one argument even when it contains
// spaces.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

class SaveDialogOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (xvfb-run)";
    // Checks once per suite that GTK can open the display, then marks this test thread as GTK's
    // main thread before any dialog is requested.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    platform::gtk::mark_main_thread();
  }

  // Sends the request and runs the GTK loop until it is answered; `answer`
  // acts on the dialog once it is on screen.
  PageAnswer save_on_display(PendingSave pending, const std::function<void(GtkWidget*)>& act) {
    // Run points at locals of this call; the poll and the timeout are each either finished or
    // removed before this frame returns.
    struct Run {
      GMainLoop* loop;
      const std::function<void(GtkWidget*)>* act;
      ShownDialog* shown;
      std::future<PageAnswer>* answer;
      bool acted = false;
    };
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Run run{loop, &act, &shown, &pending.answer};
    host::start_lx_save_file(app, std::move(pending.request));
    // Every 100 ms: quit once the answer is ready; otherwise, until the callback has acted once,
    // look for a chooser, record it and hand it to the callback.
    const guint poll = g_timeout_add(
        kPollMs,
        [](gpointer data) -> gboolean {
          auto* run = static_cast<Run*>(data);
          // A zero wait only tests readiness, so the GTK loop keeps running and the dialog can
          // still take keystrokes.
          if (run->answer->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            g_main_loop_quit(run->loop);
            return G_SOURCE_REMOVE;
          }
          if (!run->acted) {
            if (GtkWidget* dialog = find_open_file_chooser()) {
              *run->shown = read_dialog(dialog);
              run->acted = true;
              // Syncing with the X server makes the dialog's window known there before xdotool, a
              // separate process, addresses it by id.
              gdk_display_sync(gdk_display_get_default());
              (*run->act)(dialog);
            }
          }
          return G_SOURCE_CONTINUE;
        },
        &run);
    const guint give_up = g_timeout_add(
        kAnswerWaitMs,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_source_remove(give_up);
    // After a timeout the poll is still installed and is removed here; when the answer arrived the
    // poll had already removed itself by returning G_SOURCE_REMOVE.
    if (pending.answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      g_source_remove(poll);
      g_main_loop_unref(loop);
      ADD_FAILURE() << "no answer";
      return {false, "no answer"};
    }
    g_main_loop_unref(loop);
    return pending.answer.get();
  }

  static std::string window_id(GtkWidget* dialog) {
    // The X window id as decimal text, so xdotool targets the dialog rather than whichever window
    // has focus.
    return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog)));
  }

  hostkit::AppHandle app = make_app();
  ScratchFolder folder;
  ShownDialog shown;
};

TEST_F(SaveDialogOnDisplay, TypedPathReceivesTheBytes) {
  const auto target = folder / "chosen.csv";
  // The filename header is percent-encoded; the dialog must propose its decoded UTF-8 form and
  // offer a single selected CSV filter.
  const PageAnswer answer =
      save_on_display(make_save_request({bytes_of("scene,shot\n1,1A\n")},
                                        {{"x-lx-filename", "%E5%88%86%E9%95%9C.csv"}}),
                      [&](GtkWidget* dialog) {
                        const std::string id = window_id(dialog);
                        xdotool("windowfocus --sync " + id);
                        // ctrl+a selects the proposed name so the typed full path replaces it;
                        // Return then confirms the save.
                        xdotool("key --window " + id + " ctrl+a");
                        xdotool("type --delay 2 " + quoted(target.string()));
                        xdotool("key Return");
                      });
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.current_name, "\u5206\u955c.csv");
  EXPECT_EQ(shown.filter_names, std::vector<std::string>{"CSV"});
  EXPECT_EQ(shown.selected_filter, "CSV");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, true);
  EXPECT_EQ(read_file(target), "scene,shot\n1,1A\n");
}

TEST_F(SaveDialogOnDisplay, EscapeCancels) {
  // Without a filename header the dialog proposes a default name with only "All Files"; Escape
  // answers ok with value false and writes nothing.
  const PageAnswer answer =
      save_on_display(make_save_request({bytes_of("x")}), [&](GtkWidget* dialog) {
        xdotool("windowfocus --sync " + window_id(dialog));
        xdotool("key Escape");
      });
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.current_name, "Lorivex");
  EXPECT_EQ(shown.filter_names, std::vector<std::string>{"All Files"});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, false);
  EXPECT_TRUE(folder.entries().empty());
}

TEST_F(SaveDialogOnDisplay, DialogIsModalToMainWhicheverWindowAsked) {
  manifest::WindowSettings settings;
  settings.label = "main";
  auto main_window = std::make_shared<platform::gtk::GtkHostWindow>(
      settings, WEBKIT_WEB_VIEW(webkit_web_view_new()), nullptr);
  app.core()->add_window(main_window);
  ASSERT_TRUE(main_window->show().ok());

  PendingSave pending = make_save_request({bytes_of("x")}, {{"x-lx-filename", "a.png"}});
  // The request carries a label other than "main", yet the dialog must be transient for and modal
  // to the registered main window.
  pending.request.window_label = pending.request.webview_label = "board-embed";
  GtkWindow* parent = nullptr;
  bool modal = false;
  const PageAnswer answer = save_on_display(std::move(pending), [&](GtkWidget* dialog) {
    parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    xdotool("windowfocus --sync " + window_id(dialog));
    xdotool("key Escape");
  });

  EXPECT_EQ(parent, main_window->gtk_window());
  EXPECT_TRUE(modal);
  EXPECT_EQ(answer.value, false);
  // Unregisters and destroys the window so nothing from this test stays on the display for the
  // next one.
  app.core()->remove_window("main");
  gtk_widget_destroy(GTK_WIDGET(main_window->gtk_window()));
}

}  // namespace
