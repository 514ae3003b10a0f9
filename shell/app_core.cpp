/*
 * Holds the application's shared state and routes work onto the event loop. gui_mutex_ guards the
 * back end pointer and the queue of tasks posted before it exists. mutex_ guards the runtime,
 * windows, listeners and per-web-view resource tables. Tasks posted before attach_gui wait with
 * their delay and go to the loop in order once the back end attaches. Listeners and table clearing
 * run outside the lock, so they may call back into the core.
 */
#include "shell/app_core.hpp"

#include "shell/ipc_protocol.hpp"

namespace hostkit {

AppCore::AppCore(manifest::AppManifest m, std::unique_ptr<Gui> g,
                 std::vector<std::unique_ptr<Plugin>> p)
    : AppCore(std::move(m), std::move(p)) {
  // A null back end leaves posted tasks queued until a later attach_gui.
  if (g) attach_gui(std::move(g));
}

AppCore::AppCore(manifest::AppManifest m, std::vector<std::unique_ptr<Plugin>> p)
    : manifest(std::move(m)), plugins(std::move(p)), pages(hostkit::kAssetOrigin) {}

void AppCore::attach_gui(std::unique_ptr<Gui> gui) {
  std::lock_guard lock(gui_mutex_);
  gui_ = std::move(gui);
  // In the order they were posted, before anything posted from now on.
  for (auto& early : early_tasks_) send_to_loop(early.delay, std::move(early.task));
  early_tasks_.clear();
}

Gui* AppCore::gui() const {
  std::lock_guard lock(gui_mutex_);
  return gui_.get();
}

void AppCore::post_to_main(std::function<void()> task) {
  post_to_main_after(std::chrono::milliseconds(0), std::move(task));
}

void AppCore::post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(gui_mutex_);
  if (!gui_)
    early_tasks_.push_back({delay, std::move(task)});
  else
    send_to_loop(delay, std::move(task));
}

void AppCore::send_to_loop(std::chrono::milliseconds delay, std::function<void()> task) {
  // A zero or negative delay goes to plain post.
  if (delay.count() > 0)
    gui_->post_after(delay, std::move(task));
  else
    gui_->post(std::move(task));
}

bool AppCore::on_main_thread() const {
  Gui* back_end = gui();
  return back_end && back_end->on_main_thread();
}

AppCore::~AppCore() = default;

Runtime& AppCore::runtime() {
  // Started on first use.
  std::lock_guard lock(mutex_);
  // The runtime is created under mutex_, so two threads asking at once get the same instance.
  if (!runtime_) runtime_ = std::make_unique<Runtime>();
  return *runtime_;
}

void AppCore::add_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  // Adding a window whose label is already present replaces the old entry.
  windows_[window->label()] = std::move(window);
}

void AppCore::remove_window(const std::string& label) {
  // Declared before the lock, so it is destroyed after the lock is released. The window's last
  // reference may therefore drop without mutex_ held.
  std::shared_ptr<Window> released;
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    released = std::move(it->second);
    windows_.erase(it);
  }
}

std::shared_ptr<Window> AppCore::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> AppCore::all_windows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [label, w] : windows_) out.push_back(w);
  return out;
}

uint64_t AppCore::listen(const std::string& event, EventListener listener) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and only grow, so an id is not reused within a run. Unlistening an unknown id
  // does nothing.
  const uint64_t id = next_listener_id_++;
  listeners_[id] = {event, std::make_shared<EventListener>(std::move(listener))};
  return id;
}

void AppCore::unlisten(uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void AppCore::emit(const std::string& event, const std::string& payload) {
  std::vector<std::shared_ptr<EventListener>> targets;
  {
    std::lock_guard lock(mutex_);
    // Copying the shared_ptr keeps each callback alive even if it is unlistened while emit is
    // calling it. Callbacks run in id order, which is registration order.
    for (const auto& [id, l] : listeners_) {
      if (l.event == event) targets.push_back(l.fn);
    }
  }
  // Outside the lock: a listener may listen, emit or look windows up.
  for (const auto& fn : targets) (*fn)(payload);
}

ResourceTable& AppCore::resources(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  auto& table = webview_resources_[webview_label];
  if (!table) table = std::make_unique<ResourceTable>();
  return *table;
}

void AppCore::cleanup_before_exit() {
  std::vector<ResourceTable*> tables;
  {
    std::lock_guard lock(mutex_);
    // Pointers are collected under the lock and cleared outside it. The tables stay in the map, so
    // a second call clears them again.
    for (auto& [label, t] : webview_resources_) tables.push_back(t.get());
  }
  for (auto* t : tables) t->clear();
  app_resources_.clear();
}

void AppCore::request_exit(int code, ExitKind kind) {
  if (kind == ExitKind::kRestart) restart_requested_ = true;
  // Needs an attached back end. The flag is set before quit so it is already true when the loop
  // ends.
  gui_->quit(code);
}

}  // namespace hostkit
