#pragma once
// Native dialogs. Both calls block until the user closes the dialog: call
// them from a blocking-pool thread, never from the event loop (the
// implementation builds the dialog through the event loop and waits).

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
  std::vector<std::string> extensions;  // without the dot: "csv", "png"
};

struct FileDialogRequest {
  std::string suggested_name;
  std::vector<FileFilter> filters;
  std::string owner_window_label;
  std::optional<std::string> title;
};

// A chosen file: a local path, or a URL for locations without one.
struct ChosenUrl {
  std::string url;
};
using PathOrUrl = std::variant<std::filesystem::path, ChosenUrl>;

// nullopt when the user cancelled.
util::Result<std::optional<PathOrUrl>> show_save_dialog(const FileDialogRequest& request);

}  // namespace platform
