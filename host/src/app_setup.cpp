/*
 * Runs the window steps, then the deep-link steps, then registers the exit wait for saves. Always
 * succeeds.
 */
#include "host/src/app_setup.hpp"

#include "host/src/deep_links.hpp"
#include "host/src/presentation.hpp"
#include "host/src/save_file.hpp"

namespace host {

util::Status app_setup(hostkit::AppHandle& app) {
  setup_main_window(app);
  setup_deep_links(app);
  finish_saves_at_exit(app);
  return {};
}

}  // namespace host
