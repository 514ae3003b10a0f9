/*
 * Builds the program the way the host does, for the updater tests. test_manifest takes the
 * manifest built from the fixture asset table and replaces the updater's endpoints and pubkey.
 * compose_like_host registers the host's plugins with an updater that trusts the given CA file,
 * then installs the host's invoke handler, page-load hook and set-up step.
 */
#include "tests/shell/plugins/updater_page/test_app.hpp"
#include "platform/program_icon.hpp"

#include "host/src/app_setup.hpp"
#include "host/src/invoke_handler.hpp"
#include "host/src/plugin_wiring.hpp"
#include "host/src/presentation.hpp"
#include "shell/plugins/updater/updater_plugin.hpp"

namespace manifest {
const EmbeddedAssetTable& updater_page_asset_table();
}

namespace updater_page {

manifest::AppManifest test_manifest(const TestUpdaterSettings& settings) {
  auto manifest = manifest::build_app_manifest(manifest::updater_page_asset_table(),
                                               platform::load_program_icon())
                      .value();
  auto& updater = manifest.config.plugins["updater"];
  // The single configured endpoint becomes a one-element array.
  updater["endpoints"] = nlohmann::json::array({settings.endpoint});
  updater["pubkey"] = settings.pubkey;
  return manifest;
}

void compose_like_host(hostkit::Builder& builder, const TestUpdaterSettings& settings,
                       std::function<void(hostkit::AppHandle)> on_ready) {
  host::register_plugins(builder, std::make_unique<hostkit::UpdaterPlugin>(settings.ca_file));
  builder.invoke_handler(host::app_invoke_handler)
      .on_page_load(host::on_main_page_load)
      .setup([on_ready = std::move(on_ready)](hostkit::AppHandle& app) {
        // on_ready runs before the host's set-up step, and the set-up reports host::app_setup's
        // result unchanged.
        if (on_ready) on_ready(app);
        return host::app_setup(app);
      });
}

}  // namespace updater_page
