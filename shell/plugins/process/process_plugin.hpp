#pragma once
// The process plugin: `restart` ends the event loop (so the exit work runs)
// and starts the program again.

#include "shell/plugin.hpp"

namespace hostkit {

class ProcessPlugin final : public Plugin {
 public:
  std::string name() const override { return "process"; }
  bool handle_command(AppHandle& app, const std::string& command, InvokeRequest& request) override;
};

}  // namespace hostkit
