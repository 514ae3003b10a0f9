/*
 * Implements AppHandle as a thin facade: each method forwards to the shared AppCore, so every copy
 * of a handle sees the same windows, listeners, resource tables and event loop. Web view and
 * plugin lookups scan the current lists in order and return null when nothing matches. Sends bound
 * to a page go through the page-lifecycle helpers. Exit and restart both end the loop through
 * AppCore::request_exit and differ only in the kind passed.
 */
#include "shell/app.hpp"

#include "shell/app_core.hpp"
#include "shell/page_lifecycle.hpp"

namespace hostkit {

const manifest::AppManifest& AppHandle::manifest() const { return core_->manifest; }
const manifest::AppConfig& AppHandle::config() const { return core_->manifest.config; }

std::shared_ptr<Window> AppHandle::get_window(const std::string& label) const {
  return core_->window(label);
}

std::vector<std::shared_ptr<Window>> AppHandle::windows() const { return core_->all_windows(); }

std::shared_ptr<Webview> AppHandle::get_webview(const std::string& label) const {
  // A web view is found through its window, so one whose window has been removed from the core is
  // not found. The first label match wins.
  for (const auto& w : core_->all_windows()) {
    if (auto wv = w->webview(); wv && wv->label() == label) return wv;
  }
  return nullptr;
}

uint64_t AppHandle::listen(const std::string& event, EventListener listener) {
  return core_->listen(event, std::move(listener));
}

void AppHandle::unlisten(uint64_t id) { core_->unlisten(id); }

void AppHandle::emit(const std::string& event, const std::string& payload) {
  core_->emit(event, payload);
}

void AppHandle::run_on_main(std::function<void()> task) const {
  core_->post_to_main(std::move(task));
}

bool AppHandle::on_main_thread() const { return core_->on_main_thread(); }

Dialogs& AppHandle::dialogs() const { return core_->gui()->dialogs(); }

Runtime& AppHandle::runtime() const { return core_->runtime(); }

ResourceTable& AppHandle::resources(const std::string& webview_label) const {
  return core_->resources(webview_label);
}

ResourceTable& AppHandle::app_resources() const { return core_->app_resources(); }

Plugin* AppHandle::plugin(const std::string& name) const {
  for (const auto& p : core_->plugins) {
    if (p->name() == name) return p.get();
  }
  return nullptr;
}

void AppHandle::send_to_channel(const std::string& webview_label, uint32_t channel_id,
                                const nlohmann::json& message) const {
  // Made only for a page that takes it, so nothing is parked for another.
  eval_in_current_page(core_, webview_label, [core = core_, webview_label, channel_id, message] {
    return core->channels.message_script(webview_label, channel_id, message);
  });
}

void AppHandle::deliver_to_own_page(const std::string& webview_label, std::string script) const {
  hostkit::deliver_to_own_page(core_, webview_label, std::move(script));
}

void AppHandle::exit(int code) const { core_->request_exit(code, AppCore::ExitKind::kExit); }

// Restart uses INT_MAX as the loop's exit code. The kRestart kind sets restart_requested() before
// the loop is asked to quit.
void AppHandle::restart() const { core_->request_exit(2147483647, AppCore::ExitKind::kRestart); }

void AppHandle::cleanup_before_exit() const { core_->cleanup_before_exit(); }

}  // namespace hostkit
