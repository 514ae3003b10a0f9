#pragma once
// Native dialogs. Both calls block until the user closes the dialog: call
// them from a blocking-pool thread, never from the event loop (the
// implementation builds the dialog through the event loop and waits).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/window.hpp"
#include "util/result.hpp"

namespace platform {

enum class MessageKind { Info, Warning, Error };

// Buttons of a message dialog; the answer is the chosen button's name:
// "Ok", "Cancel", "Yes", "No", or the custom label.
struct MessageButtons {
  enum class Preset { Ok, OkCancel, YesNo, YesNoCancel, Custom } preset = Preset::Ok;
  // Custom labels (ok, cancel / yes, no, cancel), used with Preset::Custom.
  std::vector<std::string> labels;
};

struct MessageDialogRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons;
  std::string owner_window_label;
};

util::Result<std::string> show_message_dialog(const MessageDialogRequest& request);

struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::vector<FileFilter> filters;         // none: the single type "All Files" (*.*)
  std::shared_ptr<hostkit::Window> owner;  // modal to it when set
};

// What the user chose: a file path, or a URL the dialog gave instead.
struct DialogChoice {
  enum class Kind { Path, Url } kind = Kind::Path;
  std::string value;
};

// Shows the save dialog (built on the event loop) and blocks the calling
// thread until the user closes it; nullopt when cancelled.
std::optional<DialogChoice> show_save_dialog(const SaveDialogRequest& request);

// Tests and benchmarks may answer dialogs without a person: the hook gets
// the request and gives the choice.
using SaveDialogStandIn = std::function<std::optional<DialogChoice>(const SaveDialogRequest&)>;
void set_save_dialog_stand_in(SaveDialogStandIn stand_in);

}  // namespace platform
