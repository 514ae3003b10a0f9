#pragma once
// The application handle: cheap to copy, usable from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/app_manifest.hpp"
#include "shell/dialogs.hpp"
#include "shell/window.hpp"

namespace hostkit {

class AppCore;
class Plugin;
class ResourceTable;
class Runtime;

using EventListener = std::function<void(const std::string& payload)>;

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  const manifest::AppManifest& manifest() const;
  const manifest::AppConfig& config() const;

  // Window lookup by label; null when no such window exists (now).
  std::shared_ptr<Window> get_window(const std::string& label) const;
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Webview> get_webview(const std::string& label) const;

  // Platform events of the shell ("deep-link://new-url", ...). Listeners run
  // on the thread that emits, before emit returns.
  uint64_t listen(const std::string& event, EventListener listener);
  void unlisten(uint64_t id);
  void emit(const std::string& event, const std::string& payload);

  // Runs `task` on the event loop; from the event-loop thread it runs later,
  // never inline.
  void run_on_main(std::function<void()> task) const;
  bool on_main_thread() const;
  // The back end's native dialogs; they block, so call them from the
  // blocking pool.
  Dialogs& dialogs() const;

  Runtime& runtime() const;
  // The resource table of a web view (created on first use).
  ResourceTable& resources(const std::string& webview_label) const;
  // The application's own table (the single-instance lock lives there).
  ResourceTable& app_resources() const;

  // A registered plugin by name, or null.
  Plugin* plugin(const std::string& name) const;
  template <class P>
  P* plugin_as(const std::string& name) const {
    return dynamic_cast<P*>(plugin(name));
  }

  // Sends a message to a page channel created by the page (e.g. progress).
  // It reaches only the page shown now, and only one of the program's own.
  void send_to_channel(const std::string& webview_label, uint32_t channel_id,
                       const nlohmann::json& message) const;

  // Runs `script` once in the web view's own page (the asset origin) that has
  // finished loading: at once when there is one, otherwise held, in order,
  // until there is (after a reload, a return from another origin, or a new
  // page process). For messages that belong to no page in particular, such
  // as deep links. Any thread.
  void deliver_to_own_page(const std::string& webview_label, std::string script) const;

  // Ends the event loop; the exit event runs, then the process ends with `code`.
  void exit(int code) const;
  // Ends the event loop like exit(), then starts the program again.
  void restart() const;
  // The shell's clean-up before exit: releases the resource tables (and so
  // the single-instance lock). Safe to call more than once.
  void cleanup_before_exit() const;

  const std::shared_ptr<AppCore>& core() const { return core_; }

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace hostkit
