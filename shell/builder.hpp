#pragma once
// The application builder: plugins in registration order, the host's three
// handlers, then build and run.

#include <functional>
#include <memory>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "shell/app_core.hpp"
#include "shell/plugin.hpp"
#include "util/result.hpp"

namespace hostkit {

class Builder {
 public:
  Builder();

  // Only appends; nothing of the plugin runs before run().
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_page_load(PageLoadHandler handler);
  Builder& setup(SetupHandler handler);

  // Builds the application (built-in groups, then each plugin's set-up in
  // registration order) and runs the event loop. Returns only when the build
  // fails; otherwise the process ends from inside the loop.
  util::Error run(manifest::AppManifest manifest);

  // The per-process key of the page-command channel (20 Z85 characters).
  const std::string& invoke_key() const { return invoke_key_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  PageLoadHandler page_load_handler_;
  SetupHandler setup_handler_;
  std::string invoke_key_;
};

}  // namespace hostkit
