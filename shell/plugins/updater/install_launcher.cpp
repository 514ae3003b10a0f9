// Wires the installer start to the platform's process services. Kept apart
// from the engine so tests never link (or run) the real launch.
#include "platform/process.hpp"
#include "shell/plugins/updater/install.hpp"

namespace hostkit {

InstallerLauncher platform_installer_launcher() {
  InstallerLauncher launcher;
  launcher.msiexec_path = [] { return platform::msiexec_path(); };
  launcher.before_exit = [] {};  // the plugin glue replaces this with the shell's clean-up
  launcher.launch = [](const InstallerCommand& command) {
    return platform::launch_installer(command.file, command.parameter_text(), command.parameters);
  };
  launcher.exit_process = [] { platform::exit_now(0); };
  return launcher;
}

}  // namespace hostkit
