/*
 * Turns the body of a dialog message command into a MessageDialogRequest. ArgReader pulls each
 * field in turn, and the first bad field ends the read with its error. The owner window is the
 * window that sent the request. Buttons come either as a preset name or as an object of labels,
 * which read_buttons turns into a custom preset.
 */
#include "shell/plugins/dialog/message_args.hpp"

namespace hostkit {

namespace {

// A string has to be one of four exact, case-sensitive preset names; an object gives Custom
// labels; any other JSON type is an error.
util::Result<hostkit::MessageButtons> read_buttons(const nlohmann::json& value) {
  using Preset = hostkit::MessageButtons::Preset;
  hostkit::MessageButtons buttons;
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    if (name == "Ok") {
      buttons.preset = Preset::Ok;
    } else if (name == "OkCancel") {
      buttons.preset = Preset::OkCancel;
    } else if (name == "YesNo") {
      buttons.preset = Preset::YesNo;
    } else if (name == "YesNoCancel") {
      buttons.preset = Preset::YesNoCancel;
    } else {
      return util::make_error("unknown buttons: " + name);
    }
    return buttons;
  }
  if (value.is_object()) {
    buttons.preset = Preset::Custom;
    // Labels are gathered in the fixed order ok, yes, no, cancel, whatever the object's own order,
    // and other keys are ignored: {"cancel":"Stop","ok":"Go"} gives Go, Stop.
    for (const char* key : {"ok", "yes", "no", "cancel"}) {
      auto it = value.find(key);
      if (it == value.end()) continue;
      if (!it->is_string())
        return util::make_error(std::string("button label ") + key + " must be a string");
      buttons.labels.push_back(it->get<std::string>());
    }
    // An object with none of the four keys, such as {}, is rejected.
    if (buttons.labels.empty()) return util::make_error("custom buttons need at least one label");
    return buttons;
  }
  return util::make_error("buttons must be a name or an object of labels");
}

}  // namespace

util::Result<hostkit::MessageDialogRequest> read_message_args(const InvokeRequest& request) {
  ArgReader args("message", request.body);
  hostkit::MessageDialogRequest dialog;
  dialog.owner_window_label = request.window_label;

  auto message = args.required_string("message");
  if (!message) return std::move(message).error();
  dialog.message = std::move(*message);

  auto title = args.optional_string("title");
  if (!title) return std::move(title).error();
  dialog.title = std::move(*title);

  auto kind = args.optional_string("kind");
  if (!kind) return std::move(kind).error();
  // An absent kind, "info" or any other text leaves the request's default kind; an unknown kind is
  // not an error.
  if (*kind == "warning") {
    dialog.kind = hostkit::MessageKind::Warning;
  } else if (*kind == "error") {
    dialog.kind = hostkit::MessageKind::Error;
  }

  // Absent buttons keep the default, but buttons that are present and malformed fail the whole
  // read.
  auto buttons = args.optional("buttons");
  if (!buttons) return std::move(buttons).error();
  if (*buttons) {
    auto parsed = read_buttons(**buttons);
    if (!parsed) return std::move(parsed).error();
    dialog.buttons = std::move(*parsed);
  }
  return dialog;
}

}  // namespace hostkit
