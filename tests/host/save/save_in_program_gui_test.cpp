// The whole path on a display: the program's own page sends lx_save_file
// through the command channel, the real GTK dialog is answered with xdotool,
// and the page receives the answer.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "backends/gtk/gtk_gui.hpp"
#include "host/src/invoke_handler.hpp"
#include "manifest/app_manifest.hpp"
#include "manifest/embedded_asset_table.hpp"
#include "platform/program_icon.hpp"
#include "shell/builder.hpp"
#include "tests/host/save/save_test_support.hpp"
#include "tests/support/webview_eval.hpp"

// Last: X11's headers define macros (Status, None, Bool) that clash with ours.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

using namespace save_test;

// How often, in milliseconds, drive_dialog looks for an open file chooser on the main loop.
constexpr guint kPollMs = 100;

// The page's call, as the desktop bridge makes it.
std::string page_save_call(const std::string& content, const std::string& encoded_name) {
  // Content and name are JSON-encoded so they land in the script as string literals. The script
  // returns {ok, value} either way, so a rejected invoke comes back as text rather than failing
  // the eval.
  return "const bytes = new TextEncoder().encode(" + nlohmann::json(content).dump() +
         ");\n"
         "try {\n"
         "  const value = await window.__HOSTKIT_INTERNALS__.invoke('lx_save_file', bytes,\n"
         "      {headers: {'x-lx-filename': " +
         nlohmann::json(encoded_name).dump() +
         "}});\n"
         "  return {ok: true, value};\n"
         "} catch (error) {\n"
         "  return {ok: false, value: String(error)};\n"
         "}";
}

// Returns the last mapped file chooser among GTK's top-level windows, or null when none is shown.
// Only the list is freed, not the windows in it.
GtkWidget* find_open_file_chooser() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next)
    if (GTK_IS_FILE_CHOOSER(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
      found = GTK_WIDGET(it->data);
  g_list_free(toplevels);
  return found;
}

// True only when the command ran and exited with status 0.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct DialogDriver {
  std::filesystem::path type_path;  // empty: press Escape
  std::string suggested{};
  std::string filter{};
  std::atomic<bool> acted{false};
};

// A GLib timeout callback. Until a chooser is mapped it keeps its source and runs again kPollMs
// later. Once one is found, it records the suggested name and the filter label, focuses the window
// by its X11 id, and sends keys. It then removes itself, so each driver acts on one dialog.
gboolean drive_dialog(gpointer data) {
  auto* driver = static_cast<DialogDriver*>(data);
  GtkWidget* dialog = find_open_file_chooser();
  if (!dialog) return G_SOURCE_CONTINUE;
  if (gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))) {
    driver->suggested = name;
    g_free(name);
  }
  if (GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog)))
    driver->filter = gtk_file_filter_get_name(filter);
  const std::string id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog)));
  // Flushes pending X requests so that xdotool finds the window before focusing it.
  gdk_display_sync(gdk_display_get_default());
  run("xdotool windowfocus --sync " + id);
  if (driver->type_path.empty()) {
    run("xdotool key Escape");
  } else {
    // Selecting the suggested name lets the typed full path replace it.
    run("xdotool key ctrl+a");
    run("xdotool type --delay 2 '" + driver->type_path.string() + "'");
    run("xdotool key Return");
  }
  driver->acted = true;
  return G_SOURCE_REMOVE;
}

TEST(SaveInProgram, PageSaveIsWrittenThenACancelAnswersFalse) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (xvfb-run)";
  ScratchFolder folder;
  const auto target = folder / "shots.csv";
  // saving types the target path into the dialog; cancelling's empty path makes it press Escape.
  DialogDriver saving{target};
  DialogDriver cancelling{};
  std::string saved_answer, cancelled_answer;
  std::thread page;

  hostkit::Builder builder(gtk::create_gui);
  builder.invoke_handler(host::app_invoke_handler)
      .setup([&](hostkit::AppHandle& app) -> util::Result<void> {
        auto window = app.get_window("main");
        if (!window) return util::make_error("no main window");
        (void)window->show();
        // The page is driven from a thread of its own: eval waits on the loop.
        page = std::thread([app, window, &saving, &cancelling, &saved_answer, &cancelled_answer] {
          auto webview = window->webview();
          if (testing_support::wait_in_page(*webview, "!!window.__HOSTKIT_INTERNALS__")) {
            // Each driver is armed on the main loop just before the call that opens its dialog, so
            // each timeout meets a different dialog.
            app.run_on_main([&] { g_timeout_add(kPollMs, drive_dialog, &saving); });
            saved_answer = testing_support::eval_in_page(
                *webview, page_save_call("scene,shot\n1,1A\n", "%E5%88%86%E9%95%9C.csv"),
                std::chrono::seconds(60));
            app.run_on_main([&] { g_timeout_add(kPollMs, drive_dialog, &cancelling); });
            cancelled_answer = testing_support::eval_in_page(*webview, page_save_call("x", ""),
                                                             std::chrono::seconds(60));
          }
          // Exits even when the page never became ready, so run_loop returns and the expectations
          // below report what was missed.
          app.exit(0);
        });
        return {};
      });
  auto built = builder.build(
      manifest::build_app_manifest(manifest::program_asset_table(), platform::load_program_icon())
          .value());
  ASSERT_TRUE(built.ok()) << built.error_message();
  (*built)->run_loop();
  page.join();

  // With exceptions off, text that is not JSON parses to a discarded value, so the check fails and
  // shows the raw answer instead of throwing.
  EXPECT_EQ(nlohmann::json::parse(saved_answer, nullptr, false),
            (nlohmann::json{{"ok", true}, {"value", true}}))
      << saved_answer;
  EXPECT_EQ(saving.suggested, "\u5206\u955c.csv");
  EXPECT_EQ(saving.filter, "CSV");
  EXPECT_EQ(read_file(target), "scene,shot\n1,1A\n");
  EXPECT_EQ(nlohmann::json::parse(cancelled_answer, nullptr, false),
            (nlohmann::json{{"ok", true}, {"value", false}}))
      << cancelled_answer;
  // An empty name header falls back to "Lorivex", and the chooser's selected filter is then named
  // "All Files".
  EXPECT_EQ(cancelling.suggested, "Lorivex");
  EXPECT_EQ(cancelling.filter, "All Files");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"shots.csv"});
}

}  // namespace
