#pragma once
// The opener plugin ("opener"): opens web, mail and telephone addresses with
// the system's default handler, within the URL scope of the grants, and
// puts the link-click script into every page.

#include "shell/plugin.hpp"

namespace hostkit {

class OpenerPlugin : public Plugin {
 public:
  std::string name() const override { return "opener"; }
  std::vector<std::string> page_scripts() const override;
  bool handle_command(AppHandle& app, const std::string& command, InvokeRequest& request) override;
};

}  // namespace hostkit
