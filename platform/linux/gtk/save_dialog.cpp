// The native "save as" dialog: GTK's file chooser in save mode, built on the
// main loop while the calling (blocking-pool) thread waits for the choice.

#include <gtk/gtk.h>

#include <future>
#include <mutex>

#include "platform/dialogs.hpp"
#include "platform/linux/gtk/gtk_window.hpp"
#include "platform/linux/gtk/main_thread.hpp"

namespace platform {
namespace {

// Guards stand_in, which set_save_dialog_stand_in replaces from any thread while show_save_dialog
// copies it.
std::mutex stand_in_mutex;
SaveDialogStandIn stand_in;

// Allocated once per call to show_save_dialog and deleted by on_response; the waiting thread keeps
// only the future, which stays valid after run is gone.
struct DialogRun {
  GtkFileChooserNative* dialog;
  std::promise<std::optional<DialogChoice>> choice;  // the one-place channel
  std::string default_extension;
};

// Only the last path component counts, and a leading dot is no extension: "notes" and "a.b/notes"
// give false, "notes.txt" gives true, ".profile" gives false.
bool has_extension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && dot != 0;
}

// Runs once on the main loop; any response but accept (cancel, window closed) yields nullopt. A
// local file is returned as a path, and a location with no local filename is returned as a URL.
void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  std::optional<DialogChoice> choice;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      std::string chosen = path;
      g_free(path);
      // The filter's extension is the default one: added to a typed name without any.
      if (!run->default_extension.empty() && !has_extension(chosen))
        chosen += "." + run->default_extension;
      // With "pdf" as the first filter's first extension, a typed "report" becomes "report.pdf"
      // while "report.txt" stays unchanged.
      choice = DialogChoice{DialogChoice::Kind::Path, chosen};
    } else if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
      choice = DialogChoice{DialogChoice::Kind::Url, uri};
      g_free(uri);
    }
  }
  // The value is set before the dialog and run are freed; nothing may touch run after the delete.
  run->choice.set_value(std::move(choice));
  g_object_unref(run->dialog);
  delete run;
}

// Runs on the main thread. The dialog gets a parent only when the owner is a GtkHostWindow that is
// still alive; otherwise it is unparented and not modal.
void open_dialog(const SaveDialogRequest& request, DialogRun* run) {
  GtkWindow* parent = nullptr;
  if (auto* owner = dynamic_cast<gtk::GtkHostWindow*>(request.owner.get()); owner && owner->alive())
    parent = owner->gtk_window();
  run->dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->dialog), parent != nullptr);
  // GTK asks before replacing an existing file, so callers get no separate overwrite question.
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
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // With filters {Images: png, jpg} and {Text: txt}, the default extension is "png".
  if (!request.filters.empty() && !request.filters.front().extensions.empty())
    run->default_extension = request.filters.front().extensions.front();
  // run is the handler's user data, and on_response frees it, so the response signal is its only
  // owner from here on.
  g_signal_connect(run->dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->dialog));
}

}  // namespace

void set_save_dialog_stand_in(SaveDialogStandIn hook) {
  std::lock_guard lock(stand_in_mutex);
  stand_in = std::move(hook);
}

std::optional<DialogChoice> show_save_dialog(const SaveDialogRequest& request) {
  SaveDialogStandIn answer;
  {
    std::lock_guard lock(stand_in_mutex);
    // Copied under the lock, so a hook replaced meanwhile does not affect this call.
    answer = stand_in;
  }
  // Called outside the lock: saves run at once, each with its own dialog.
  if (answer) return answer(request);
  auto* run = new DialogRun{};
  auto future = run->choice.get_future();
  // The lambda carries its own copy of the request and the raw run pointer to the main loop.
  gtk::post_to_main([request, run] { open_dialog(request, run); });
  return future.get();
}

}  // namespace platform
