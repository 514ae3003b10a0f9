// The native "save as" dialog: GTK's file chooser in save mode, built on the
// main loop while the calling (blocking-pool) thread waits for the choice.

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <future>

#include "backends/gtk/file_filter_pattern.hpp"
#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/gtk_window.hpp"
#include "backends/gtk/main_thread.hpp"

namespace gtk {
namespace {

using hostkit::DialogChoice;
using hostkit::SaveDialogRequest;

// GTK's own texts for the question, so that its translations apply.
constexpr char kGtkTextDomain[] = "gtk30";
constexpr char kReplaceQuestion[] = "A file named “%s” already exists.  Do you want to replace it?";
constexpr char kReplaceDetail[] =
    "The file already exists in “%s”.  Replacing it will overwrite its contents.";

struct DialogRun {
  std::shared_ptr<hostkit::Window> owner;
  std::promise<std::optional<DialogChoice>> choice;  // the one-place channel
  std::string default_extension;
};

// The owner's GTK window while it is still open.
GtkWindow* parent_window(const std::shared_ptr<hostkit::Window>& owner) {
  auto* window = dynamic_cast<GtkHostWindow*>(owner.get());
  return window && window->alive() ? window->gtk_window() : nullptr;
}

bool has_extension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && dot != 0;
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void deliver_choice(DialogRun* run, std::optional<DialogChoice> choice) {
  run->choice.set_value(std::move(choice));
  delete run;
}

// A choice that waits for the answer to the replace question.
struct PendingReplace {
  DialogRun* run;
  DialogChoice choice;
};

void on_replace_answer(GtkDialog* question, gint response, gpointer data) {
  auto* pending = static_cast<PendingReplace*>(data);
  std::optional<DialogChoice> choice;
  if (response == GTK_RESPONSE_ACCEPT) choice = std::move(pending->choice);
  deliver_choice(pending->run, std::move(choice));
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(question));
}

// The chooser asked about the name as typed; the extension added after it
// names another file, which must not be replaced unasked. Cancel (the
// default) answers as if the dialog was cancelled.
void ask_to_replace(DialogRun* run, DialogChoice choice) {
  GtkWindow* parent = parent_window(run->owner);
  gchar* name = g_path_get_basename(choice.value.c_str());
  gchar* folder_path = g_path_get_dirname(choice.value.c_str());
  gchar* folder = g_filename_display_basename(folder_path);
  gchar* display_name = g_filename_display_name(name);
  GtkWidget* question = gtk_message_dialog_new(
      parent, parent ? GTK_DIALOG_MODAL : GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      g_dgettext(kGtkTextDomain, kReplaceQuestion), display_name);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                           g_dgettext(kGtkTextDomain, kReplaceDetail), folder);
  g_free(display_name);
  g_free(folder);
  g_free(folder_path);
  g_free(name);
  gtk_dialog_add_buttons(GTK_DIALOG(question), g_dgettext(kGtkTextDomain, "_Cancel"),
                         GTK_RESPONSE_CANCEL, g_dgettext(kGtkTextDomain, "_Replace"),
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);

  auto* pending = new PendingReplace{run, std::move(choice)};
  g_signal_connect(question, "response", G_CALLBACK(on_replace_answer), pending);
  gtk_widget_show(question);
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  std::optional<DialogChoice> choice;
  bool extension_added = false;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      std::string chosen = path;
      g_free(path);
      // The filter's extension is the default one: added to a typed name without any.
      if (!run->default_extension.empty() && !has_extension(chosen)) {
        chosen += "." + run->default_extension;
        extension_added = true;
      }
      choice = DialogChoice{DialogChoice::Kind::Path, chosen};
    } else if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
      choice = DialogChoice{DialogChoice::Kind::Url, uri};
      g_free(uri);
    }
  }
  g_object_unref(native);
  if (extension_added && exists(choice->value)) return ask_to_replace(run, std::move(*choice));
  deliver_choice(run, std::move(choice));
}

void open_dialog(const SaveDialogRequest& request, DialogRun* run) {
  run->owner = request.owner;
  GtkWindow* parent = parent_window(run->owner);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  if (request.filters.empty()) {
    // "*.*" on Windows lists every file; GTK's equivalent pattern is "*".
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All Files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
  }
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label.c_str());
    for (const auto& ext : f.extensions)
      gtk_file_filter_add_pattern(filter, extension_glob_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (!request.filters.empty() && !request.filters.front().extensions.empty())
    run->default_extension = request.filters.front().extensions.front();
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

std::optional<DialogChoice> GtkDialogs::show_save_dialog(const SaveDialogRequest& request) {
  // The dialog is built on the loop while this thread waits for it.
  expect_off_main_thread("show_save_dialog");
  auto* run = new DialogRun{};
  auto future = run->choice.get_future();
  post_to_main([request, run] { open_dialog(request, run); });
  return future.get();
}

}  // namespace gtk
