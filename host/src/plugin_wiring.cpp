#include "host/src/plugin_wiring.hpp"

#include "host/src/single_instance_callback.hpp"
#include "shell/plugins/deep_link/deep_link_plugin.hpp"
#include "shell/plugins/dialog/dialog_plugin.hpp"
#include "shell/plugins/fs/fs_plugin.hpp"
#include "shell/plugins/opener/opener_plugin.hpp"
#include "shell/plugins/process/process_plugin.hpp"
#include "shell/plugins/single_instance/single_instance_plugin.hpp"
#include "shell/plugins/updater/updater_plugin.hpp"
#include "shell/plugins/window_state/window_state_plugin.hpp"

namespace host {

void register_plugins(hostkit::Builder& builder) {
  register_plugins(builder, std::make_unique<hostkit::UpdaterPlugin>());
}

void register_plugins(hostkit::Builder& builder, std::unique_ptr<hostkit::Plugin> updater) {
  using namespace hostkit;
  // The order is binding: the plugins set up in this order, so the
  // single-instance plugin acts before any other has done anything.
  builder.plugin(std::make_unique<SingleInstancePlugin>(single_instance_callback))
      .plugin(std::make_unique<DeepLinkPlugin>())
      .plugin(std::make_unique<hostkit::OpenerPlugin>())
      .plugin(std::make_unique<hostkit::DialogPlugin>())
      .plugin(std::make_unique<FsPlugin>())
      .plugin(std::move(updater))
      .plugin(std::make_unique<ProcessPlugin>())
      // Size, position, maximized and fullscreen (39): never shown, hidden or
      // re-decorated by the plugin.
      .plugin(std::make_unique<hostkit::WindowStatePlugin>(
          hostkit::WindowStateSettings{hostkit::kHostGeometryFlags, ".window-state.json"}));
}

}  // namespace host
