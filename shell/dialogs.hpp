#pragma once
// Native dialogs, as the back end offers them. Both calls block until the
// user closes the dialog: call them from a blocking-pool thread, never from
// the event loop (the back end builds the dialog through the event loop and
// waits).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/window.hpp"
#include "util/result.hpp"

namespace hostkit {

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

struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::vector<FileFilter> filters;  // none: the single type "All Files" (*.*)
  std::shared_ptr<Window> owner;    // modal to it when set
};

// What the user chose: a file path, or a URL the dialog gave instead.
struct DialogChoice {
  enum class Kind { Path, Url } kind = Kind::Path;
  std::string value;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Gives the chosen button's name.
  virtual util::Result<std::string> show_message_dialog(const MessageDialogRequest& request) = 0;
  // Shows the save dialog and waits for it; nullopt when cancelled.
  virtual std::optional<DialogChoice> show_save_dialog(const SaveDialogRequest& request) = 0;
};

}  // namespace hostkit
