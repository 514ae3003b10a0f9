// Message dialogs: a GTK message box built on the main loop while the
// calling thread waits for the chosen button.

#include <gtk/gtk.h>

#include <future>
#include <vector>

#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/main_thread.hpp"

namespace gtk {
namespace {

using hostkit::MessageButtons;
using hostkit::MessageDialogRequest;
using hostkit::MessageKind;

// Keeps what the dialog shows apart from what it returns, so a preset can show "OK" but answer
// "Ok".
struct Button {
  std::string label;   // shown
  std::string answer;  // returned
};

// Presets put their cancelling or negative button at index 0, because a closed box maps to index
// 0. For example, YesNoCancel gives Cancel as 0, No as 1 and Yes as 2. A Custom list shows and
// returns each label, and an empty list gets a single OK button.
std::vector<Button> buttons_for(const MessageButtons& b) {
  using P = MessageButtons::Preset;
  const auto label = [&](size_t i, const char* fallback) {
    return i < b.labels.size() ? b.labels[i] : std::string(fallback);
  };
  switch (b.preset) {
    case P::Ok:
      return {{"OK", "Ok"}};
    case P::OkCancel:
      return {{"Cancel", "Cancel"}, {"OK", "Ok"}};
    case P::YesNo:
      return {{"No", "No"}, {"Yes", "Yes"}};
    case P::YesNoCancel:
      return {{"Cancel", "Cancel"}, {"No", "No"}, {"Yes", "Yes"}};
    case P::Custom: {
      std::vector<Button> out;
      for (size_t i = 0; i < b.labels.size(); ++i) out.push_back({label(i, ""), b.labels[i]});
      if (out.empty()) out.push_back({"OK", "Ok"});
      return out;
    }
  }
  // Reached only for a preset value that matches none of the cases above.
  return {{"OK", "Ok"}};
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

// Refuses to run on the loop's own thread, since the posted task could never run while that thread
// waits on the future. The lambda captures request, buttons and answer by reference, which works
// because future.get() blocks until set_value has run.
util::Result<std::string> GtkDialogs::show_message_dialog(const MessageDialogRequest& request) {
  if (on_main_thread()) return util::make_error("message dialogs cannot block the event loop");
  const auto buttons = buttons_for(request.buttons);
  std::promise<std::string> answer;
  auto future = answer.get_future();
  post_to_main([&request, &buttons, &answer] {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.kind),
                               GTK_BUTTONS_NONE, "%s", request.message.c_str());
    if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
    for (size_t i = 0; i < buttons.size(); ++i)
      gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].label.c_str(), static_cast<int>(i));
    // gtk_dialog_run runs a nested loop until a button is chosen or the box is closed. Closing the
    // box gives a negative response, which maps to index 0 below, so for OkCancel the answer is
    // "Cancel".
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the box counts as its first (cancelling) button.
    const size_t chosen = response >= 0 && static_cast<size_t>(response) < buttons.size()
                              ? static_cast<size_t>(response)
                              : 0;
    answer.set_value(buttons[chosen].answer);
  });
  return future.get();
}

}  // namespace gtk
