#pragma once
// The shell's updater plugin: page commands check, download, install and
// download_and_install over the updater engine.

#include <memory>
#include <string>

#include "shell/plugin.hpp"
#include "shell/plugins/updater/update_handle.hpp"
#include "shell/plugins/updater/updater_settings.hpp"

namespace hostkit {

// Page channels (`onEvent`) arrive as the page script makes them: the
// callback id from `transformCallback` (a number), or the text
// "__CHANNEL__:<id>".
class UpdaterPlugin : public hostkit::Plugin {
 public:
  UpdaterPlugin() = default;
  // For test programs only: trusts the certificate authorities in the PEM
  // file `extra_ca_file` beside the system's. The program never calls this.
  explicit UpdaterPlugin(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}

  std::string name() const override { return "updater"; }
  util::Status setup(hostkit::AppHandle& app, const nlohmann::json& settings) override;
  bool handle_command(hostkit::AppHandle& app, const std::string& command,
                      hostkit::InvokeRequest& request) override;

 private:
  void check(hostkit::AppHandle& app, hostkit::InvokeRequest& request);
  // What follows a finished download: keep the bytes for a later install, or
  // install them at once.
  enum class AfterDownload { kKeep, kInstall };
  void download(hostkit::AppHandle& app, hostkit::InvokeRequest& request, AfterDownload after);
  void install(hostkit::AppHandle& app, hostkit::InvokeRequest& request);

  std::string extra_ca_file_;
  std::shared_ptr<const UpdaterSettings> settings_;
  std::shared_ptr<const UpdaterEnvironment> environment_;
};

}  // namespace hostkit
