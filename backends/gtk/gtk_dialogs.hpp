#pragma once
// The native dialogs of the GTK back end.

#include "shell/dialogs.hpp"

namespace gtk {

class GtkDialogs final : public hostkit::Dialogs {
 public:
  util::Result<std::string> show_message_dialog(
      const hostkit::MessageDialogRequest& request) override;
  std::optional<hostkit::DialogChoice> show_save_dialog(
      const hostkit::SaveDialogRequest& request) override;
};

}  // namespace gtk
