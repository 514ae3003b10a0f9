// The program's entry: host_main composes the shell and runs it.

#include <optional>

#include "backends/gtk/gtk_gui.hpp"
#include "host/src/app_setup.hpp"
#include "host/src/invoke_handler.hpp"
#include "host/src/plugin_wiring.hpp"
#include "host/src/presentation.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/common/named_thread.hpp"
#include "platform/process.hpp"
#include "platform/program_icon.hpp"
#include "shell/builder.hpp"

namespace host {
namespace {

constexpr char kManifestThreadName[] = "generated hostkit context creation";
constexpr size_t kManifestThreadStack = 8 * 1024 * 1024;

}  // namespace

void host_main() {
  hostkit::Builder builder(gtk::create_gui);
  register_plugins(builder);
  builder.invoke_handler(app_invoke_handler)
      .on_page_load(on_main_page_load)
      .on_window_event(on_main_window_event)
      .setup(app_setup);

  // The manifest is built on a thread of its own with a large stack; the
  // main thread only waits for it.
  std::optional<util::Result<manifest::AppManifest>> manifest;
  const auto started =
      platform::run_on_named_thread(kManifestThreadName, kManifestThreadStack, [&] {
        // A missing or unreadable icon leaves the window without one.
        manifest.emplace(manifest::build_app_manifest(manifest::program_asset_table(),
                                                      platform::load_program_icon()));
      });
  if (!started) {
    platform::fail_fast("unable to create thread with 8MiB stack: " + started.error_message());
  }
  if (!*manifest) platform::fail_fast(manifest->error_message());

  const util::Error failure = builder.run(std::move(manifest->value()));
  platform::fail_fast("failed to run Lorivex desktop: " + failure.message);
}

}  // namespace host

int main() { host::host_main(); }
