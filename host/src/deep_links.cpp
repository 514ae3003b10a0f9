#include "host/src/deep_links.hpp"

#include <chrono>
#include <thread>

#include "host/src/detached_thread.hpp"
#include "host/src/presentation.hpp"
#include "shell/plugins/deep_link/compact_json_list.hpp"
#include "shell/plugins/deep_link/deep_link_payload.hpp"
#include "shell/plugins/deep_link/deep_link_plugin.hpp"

namespace host {

void setup_deep_links(hostkit::AppHandle& app) {
  auto* plugin = app.plugin_as<hostkit::plugins::DeepLinkPlugin>("deep-link");
  if (!plugin) return;
  (void)plugin->register_all();  // dropped without a report
  hostkit::AppHandle handle = app;
  app.listen(hostkit::plugins::kDeepLinkEvent,
             [handle](const std::string& payload) mutable { on_deep_link_urls(handle, payload); });
  auto current = plugin->current();
  if (!current) return;
  spawn_detached([app, urls = std::move(*current)]() mutable {
    delayed_emit_deep_links(app, std::move(urls));
  });
}

void on_deep_link_urls(hostkit::AppHandle& app, const std::string& payload) {
  auto urls = deep_link::read_deep_link_payload(payload);
  if (!urls) return;
  emit_deep_links(app, std::move(*urls));
}

void emit_deep_links(const hostkit::AppHandle& app, std::vector<std::string> urls) {
  if (urls.empty()) return;
  focus_main_window(app);
  auto main = app.get_window(kMainLabel);
  const std::string list = deep_link::compact_json_list(urls);
  if (!main) return;
  // Held until "main" shows the program's own page, finished loading: a page
  // that does not listen yet, or one of another origin, never gets it.
  if (auto webview = main->webview())
    app.deliver_to_own_page(webview->label(), deep_link::deep_link_event_script(list));
}

void delayed_emit_deep_links(hostkit::AppHandle app, std::vector<std::string> urls) {
  std::this_thread::sleep_for(std::chrono::seconds(4));
  emit_deep_links(app, std::move(urls));
}

}  // namespace host
