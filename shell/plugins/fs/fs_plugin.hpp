#pragma once
// The file-system plugin. Registered for completeness of the plugin set; no
// command of it is granted to the page and the host does not call it.

#include "shell/plugin.hpp"

namespace hostkit {

class FsPlugin final : public Plugin {
 public:
  std::string name() const override { return "fs"; }
};

}  // namespace hostkit
