#pragma once
// Native file dialogs.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/window.hpp"
#include "util/result.hpp"

namespace platform {

struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::vector<FileFilter> filters;          // none: the single type "All Files" (*.*)
  std::shared_ptr<hostkit::Window> owner;   // modal to it when set
};

// What the user chose: a file path, or a URL the dialog gave instead.
struct DialogChoice {
  enum class Kind { Path, Url } kind = Kind::Path;
  std::string value;
};

// Shows the save dialog (built on the event loop) and blocks the calling
// thread until the user closes it; nullopt when cancelled. Must not be
// called on the event-loop thread.
std::optional<DialogChoice> show_save_dialog(const SaveDialogRequest& request);

// Tests and benchmarks may answer dialogs without a person: the hook gets
// the request and gives the choice.
using SaveDialogStandIn = std::function<std::optional<DialogChoice>(const SaveDialogRequest&)>;
void set_save_dialog_stand_in(SaveDialogStandIn stand_in);

}  // namespace platform
