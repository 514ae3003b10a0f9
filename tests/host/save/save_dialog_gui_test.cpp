// lx_save_file with the real GTK "save as" dialog on a display (Xvfb):
// the dialog is read from inside the process and answered with xdotool,
// as a person at the keyboard would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/gtk_window.hpp"
#include "backends/gtk/main_thread.hpp"
#include "host/src/save_file.hpp"
#include "shell/app_core.hpp"
#include "tests/host/save/save_test_support.hpp"

// Last: X11's headers define macros (Status, None, Bool) that clash with ours.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

using namespace save_test;

// Upper bound of one GTK loop run in save_on_display, 60000 ms or one minute; kPollMs is the tick
// that checks for the answer and for the next dialog.
constexpr guint kAnswerWaitMs = 60000;
constexpr guint kPollMs = 100;

// What the dialog showed when it was first seen.
struct ShownDialog {
  // Stays false when no chooser was read, which the tests check before the other fields.
  bool seen = false;
  std::string current_name;
  std::vector<std::string> filter_names;
  std::string selected_filter;
};

// A dialog the test waits for, and what it does there as a person would.
struct Step {
  // The kind decides which toplevels find_open accepts and whether the chooser's contents or the
  // question's text is recorded before act runs.
  enum class Dialog { kChooser, kQuestion } dialog;
  std::function<void(GtkWidget*)> act;
};

// Scans every toplevel; among several mapped matches the last in the list is returned, and
// unmapped ones are skipped so a dialog not yet on screen is left alone. Only the list is freed,
// not the widgets.
GtkWidget* find_open(Step::Dialog dialog) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    auto* widget = GTK_WIDGET(it->data);
    const bool wanted = dialog == Step::Dialog::kChooser ? GTK_IS_FILE_CHOOSER(widget)
                                                         : GTK_IS_MESSAGE_DIALOG(widget);
    if (wanted && gtk_widget_get_mapped(widget)) found = widget;
  }
  g_list_free(toplevels);
  return found;
}

// The question's main and secondary text, one after the other.
std::string question_text(GtkWidget* dialog) {
  // Both strings come back as copies freed below; a missing one counts as empty, so a main text
  // "A" with no secondary text gives "A\n".
  gchar* text = nullptr;
  gchar* secondary = nullptr;
  g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
  std::string both = std::string(text ? text : "") + "\n" + (secondary ? secondary : "");
  g_free(text);
  g_free(secondary);
  return both;
}

// The widget must be a file chooser; filter names are kept in the chooser's order, and
// selected_filter stays empty when no filter is selected.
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

// Runs through the shell and needs exit status 0; a failing ASSERT here ends only this helper,
// with a fatal failure recorded for the test.
void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Single quotes make the shell pass the path to xdotool as one word.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

class SaveDialogOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the suite: GTK needs a display, and the GTK loop later runs on this thread.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (xvfb-run)";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    gtk::mark_main_thread();
  }

  // Sends the request and runs the GTK loop until it is answered, taking the
  // steps in order as their dialogs come on screen.
  PageAnswer save_on_display(PendingSave pending, std::vector<Step> steps) {
    // Lives on this stack frame for the whole loop run; its address is the poll source's data.
    struct Run {
      GMainLoop* loop;
      const std::vector<Step>* steps;
      SaveDialogOnDisplay* test;
      std::future<PageAnswer>* answer;
      size_t next = 0;
    };
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Run run{loop, &steps, this, &pending.answer};
    // The request starts before the loop runs, and its dialog comes on screen while the loop
    // turns.
    host::start_lx_save_file(app, std::move(pending.request));
    const guint poll = g_timeout_add(
        kPollMs,
        [](gpointer data) -> gboolean {
          auto* run = static_cast<Run*>(data);
          // The answer is checked first, so a finished save ends the loop even when steps remain.
          if (run->answer->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            g_main_loop_quit(run->loop);
            return G_SOURCE_REMOVE;
          }
          // Steps go strictly in order; when the current step's dialog is not mapped yet, the next
          // tick tries again.
          if (run->next < run->steps->size()) {
            const Step& step = (*run->steps)[run->next];
            if (GtkWidget* dialog = find_open(step.dialog)) {
              if (step.dialog == Step::Dialog::kChooser)
                run->test->shown = read_dialog(dialog);
              else
                run->test->question = question_text(dialog);
              // Advancing before act means this step never runs twice, even if its dialog is still
              // mapped at the next tick.
              ++run->next;
              // Flushes queued X requests and waits until the server has handled them, so the
              // dialog's X window exists before xdotool addresses it.
              gdk_display_sync(gdk_display_get_default());
              step.act(dialog);
            }
          }
          return G_SOURCE_CONTINUE;
        },
        &run);
    // Ends the loop after kAnswerWaitMs whether or not an answer came.
    const guint give_up = g_timeout_add(
        kAnswerWaitMs,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_source_remove(give_up);
    // Without an answer, a failure is recorded and a false answer with the text "no answer" is
    // returned.
    if (pending.answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      g_source_remove(poll);
      g_main_loop_unref(loop);
      ADD_FAILURE() << "no answer";
      return {false, "no answer"};
    }
    g_main_loop_unref(loop);
    return pending.answer.get();
  }

  // The usual case: one chooser step, acted on as it appears.
  PageAnswer save_on_display(PendingSave pending, std::function<void(GtkWidget*)> act) {
    return save_on_display(std::move(pending), {{Step::Dialog::kChooser, std::move(act)}});
  }

  static std::string window_id(GtkWidget* dialog) {
    // The dialog's X window id in decimal, as xdotool takes it.
    return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog)));
  }

  // Types `path` over the suggested name and presses Return.
  static void type_path(GtkWidget* chooser, const std::filesystem::path& path) {
    // Focus is synced first so the keys reach the chooser; ctrl+a selects the suggested name so
    // the typed path replaces it, with 2 ms between keys.
    const std::string id = window_id(chooser);
    xdotool("windowfocus --sync " + id);
    xdotool("key --window " + id + " ctrl+a");
    xdotool("type --delay 2 " + quoted(path.string()));
    xdotool("key Return");
  }

  // Leaves `path` in the name field as if typed, then presses Return. (Keys
  // typed one by one race with GTK's completion of "report" to an existing
  // "report.csv", which would make it another case.)
  static void enter_path(GtkWidget* chooser, const std::filesystem::path& path) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), path.c_str());
    const std::string id = window_id(chooser);
    xdotool("windowfocus --sync " + id);
    xdotool("key Return");
  }

  gtk::GtkDialogs dialogs;
  // Built from dialogs, which must be declared above it because members are initialised in
  // declaration order.
  hostkit::AppHandle app = make_app(dialogs);
  ScratchFolder folder;
  ShownDialog shown;
  std::string question;  // the replace question, when one was asked
};

TEST_F(SaveDialogOnDisplay, TypedPathReceivesTheBytes) {
  const auto target = folder / "chosen.csv";
  // The percent-encoded name decodes to the UTF-8 name checked below; an answer value of true
  // means the bytes were written.
  const PageAnswer answer =
      save_on_display(make_save_request({bytes_of("scene,shot\n1,1A\n")},
                                        {{"x-lx-filename", "%E5%88%86%E9%95%9C.csv"}}),
                      [&](GtkWidget* dialog) { type_path(dialog, target); });
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.current_name, "\u5206\u955c.csv");
  EXPECT_EQ(shown.filter_names, std::vector<std::string>{"CSV"});
  EXPECT_EQ(shown.selected_filter, "CSV");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, true);
  EXPECT_EQ(read_file(target), "scene,shot\n1,1A\n");
}

// Typed without an extension, the name gets the filter's one after the
// chooser closed: the question is about that file, and only a yes replaces it.
TEST_F(SaveDialogOnDisplay, NameGivenItsExtensionAfterwardsIsReplacedOnlyWhenTheUserSaysSo) {
  const auto existing = folder / "report.csv";
  // Escape and Return leave the existing file as it was; only alt+r replaces it.
  const struct {
    const char* keys;
    bool replaced;
  } cases[] = {{"Escape", false}, {"Return", false}, {"alt+r", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Rewritten and cleared each round, so an earlier case's outcome never carries into the next.
    write_file(existing, "old table");
    question.clear();
    const PageAnswer answer = save_on_display(
        make_save_request({bytes_of("new table")}, {{"x-lx-filename", "report.csv"}}),
        {{Step::Dialog::kChooser,
          [&](GtkWidget* dialog) { enter_path(dialog, folder / "report"); }},
         {Step::Dialog::kQuestion, [&](GtkWidget* dialog) {
            xdotool("windowfocus --sync " + window_id(dialog));
            xdotool(std::string("key ") + c.keys);
          }}});
    // The question names the file with the extension added, not "report" as entered.
    EXPECT_NE(question.find("\u201creport.csv\u201d"), std::string::npos) << question;
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, c.replaced);
    EXPECT_EQ(read_file(existing), c.replaced ? "new table" : "old table");
    // Whatever the key, no file without the extension is created beside the existing one.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"report.csv"});
  }
}

TEST_F(SaveDialogOnDisplay, EscapeCancels) {
  // Without a filename header the chooser suggests "Lorivex" with a single "All Files" filter;
  // value false with ok true means cancelled, and nothing is written.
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
  auto main_window = std::make_shared<gtk::GtkHostWindow>(
      settings, WEBKIT_WEB_VIEW(webkit_web_view_new()), nullptr);
  app.core()->add_window(main_window);
  ASSERT_TRUE(main_window->show().ok());

  PendingSave pending = make_save_request({bytes_of("x")}, {{"x-lx-filename", "a.png"}});
  // The request comes from a window labelled "board-embed", yet the dialog must be transient for
  // "main" and modal.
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
  // The window is removed from the core and destroyed so it does not outlive this test.
  app.core()->remove_window("main");
  gtk_widget_destroy(GTK_WIDGET(main_window->gtk_window()));
}

}  // namespace
