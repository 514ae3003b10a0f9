#pragma once
// The dialog plugin ("dialog"): native message dialogs for the page's alert
// and confirm, and the save dialog the host's native save is built with.

#include "shell/dialogs.hpp"
#include "shell/plugin.hpp"

namespace hostkit {

class DialogPlugin : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  std::vector<std::string> page_scripts() const override;
  bool handle_command(AppHandle& app, const std::string& command, InvokeRequest& request) override;
};

}  // namespace hostkit
