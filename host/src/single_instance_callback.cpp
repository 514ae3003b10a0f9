/*
 * Hands the second launch's arguments to the deep-link plugin when it is registered and set up,
 * then calls focus_main_window whether or not a plugin took them.
 */
#include "host/src/single_instance_callback.hpp"

#include "host/src/presentation.hpp"
#include "shell/plugins/deep_link/deep_link_plugin.hpp"

namespace host {

void single_instance_callback(hostkit::AppHandle& app, std::vector<std::string> args, std::string) {
  auto* deep_link = app.plugin_as<hostkit::DeepLinkPlugin>("deep-link");
  if (deep_link && deep_link->is_set_up()) deep_link->handle_command_line(args);
  focus_main_window(app);
}

}  // namespace host
