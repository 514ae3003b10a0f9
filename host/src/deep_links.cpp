#include "host/src/deep_links.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/src/detached_thread.hpp"
#include "host/src/presentation.hpp"
#include "shell/plugins/deep_link/compact_json_list.hpp"
#include "shell/plugins/deep_link/deep_link_payload.hpp"
#include "shell/plugins/deep_link/deep_link_plugin.hpp"
#include "shell/resource_table.hpp"

namespace host {
namespace {

constexpr std::chrono::seconds kRegistrationFinishWithin{10};

// Released by the shell's clean-up before exit: an exit right after the start
// waits for the registration rather than cut its files off half-written. A
// registration stuck on a hung file system does not hold the exit for long.
class RegistrationFinishedAtExit final : public hostkit::Resource {
 public:
  explicit RegistrationFinishedAtExit(std::future<void> finished)
      : finished_(std::move(finished)) {}
  ~RegistrationFinishedAtExit() override { finished_.wait_for(kRegistrationFinishWithin); }

 private:
  std::future<void> finished_;
};

// The registration writes and syncs two files: on a thread of its own, so the
// main thread goes on loading the page. A failure is dropped without a report.
void register_schemes_in_background(const hostkit::AppHandle& app) {
  auto finished = std::make_shared<std::promise<void>>();
  app.app_resources().add(std::make_shared<RegistrationFinishedAtExit>(finished->get_future()));
  spawn_detached([app, finished] {
    if (auto* plugin = app.plugin_as<hostkit::DeepLinkPlugin>("deep-link"))
      (void)plugin->register_all();
    finished->set_value();
  });
}

}  // namespace

void setup_deep_links(hostkit::AppHandle& app) {
  auto* plugin = app.plugin_as<hostkit::DeepLinkPlugin>("deep-link");
  if (!plugin) return;
  register_schemes_in_background(app);
  hostkit::AppHandle handle = app;
  app.listen(hostkit::kDeepLinkEvent,
             [handle](const std::string& payload) mutable { on_deep_link_urls(handle, payload); });
  auto current = plugin->current();
  if (!current) return;
  spawn_detached([app, urls = std::move(*current)]() mutable {
    delayed_emit_deep_links(app, std::move(urls));
  });
}

void on_deep_link_urls(hostkit::AppHandle& app, const std::string& payload) {
  auto urls = hostkit::read_deep_link_payload(payload);
  if (!urls) return;
  emit_deep_links(app, std::move(*urls));
}

void emit_deep_links(const hostkit::AppHandle& app, std::vector<std::string> urls) {
  if (urls.empty()) return;
  focus_main_window(app);
  auto main = app.get_window(kMainLabel);
  const std::string list = hostkit::compact_json_list(urls);
  if (!main) return;
  // Held until "main" shows the program's own page, finished loading: a page
  // that does not listen yet, or one of another origin, never gets it.
  if (auto webview = main->webview())
    app.deliver_to_own_page(webview->label(), hostkit::deep_link_event_script(list));
}

void delayed_emit_deep_links(hostkit::AppHandle app, std::vector<std::string> urls) {
  std::this_thread::sleep_for(std::chrono::seconds(4));
  emit_deep_links(app, std::move(urls));
}

}  // namespace host
