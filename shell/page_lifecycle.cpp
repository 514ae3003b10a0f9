/*
 * Connects web view load notices to the page tracker, the event and channel registries, the
 * per-web-view queues of held messages and the reload backoff, all reached through AppCore. A
 * commit or a dead process ends the page and drops what it registered, and a finished load sends
 * the next held message. Held messages go out one at a time: send_held takes the next attempt,
 * runs it with a confirmation, and on the page's answer settles it and, if it was delivered, sends
 * the next. on_main moves work that starts on other threads onto the main thread.
 */
#include "shell/page_lifecycle.hpp"

#include "shell/app_core.hpp"
#include "shell/ipc_protocol.hpp"
#include "shell/page_scripts.hpp"
#include "shell/webview_setup.hpp"

namespace hostkit {
namespace {

// What belonged to the page that has just ended.
void forget_page(AppCore& core, const std::string& webview_label) {
  core.page_events.forget_webview(webview_label);
  core.channels.forget_webview(webview_label);
}

// Hands the first held message to the own page when it can take one. The
// page's answer decides whether the message is done or waits for the next
// finished load.
void send_held(const std::shared_ptr<AppCore>& core, const std::string& webview_label) {
  auto held = core->held_messages.find(webview_label);
  // Without a queue or an own page that has finished loading, the messages wait for the next
  // Finished notice, which calls this again.
  if (held == core->held_messages.end() || !core->pages.own_page_loaded(webview_label)) return;
  auto webview = AppHandle(core).get_webview(webview_label);
  if (!webview) return;
  auto attempt = held->second.next();
  if (!attempt) return;
  const std::string script =
      own_page_message_script(attempt->script, hostkit::kAssetOrigin, PageReadiness::Loaded);
  // The callback holds the shared core, keeping it alive until the page answers; a message that
  // was not delivered stops the chain until the next finished load.
  webview->eval_confirmed(script, [core, webview_label, id = attempt->id](bool delivered) {
    // The queue is looked up again rather than through `held`, because the callback runs later.
    core->held_messages[webview_label].settle(id, delivered);
    if (delivered) send_held(core, webview_label);
  });
}

void reload_start_page(const std::shared_ptr<AppCore>& core, const std::string& webview_label) {
  // The reload is recorded with the backoff before the start page loads.
  core->reload_backoff[webview_label].reloaded();
  auto webview = AppHandle(core).get_webview(webview_label);
  if (!webview) return;
  for (const auto& settings : core->manifest.config.windowConfigs) {
    // The start URL comes from every window configuration whose label is the web view's window
    // label; the load result is ignored.
    if (settings.label == webview->window_label()) (void)webview->load_url(start_url_for(settings));
  }
}

void on_main(const std::shared_ptr<AppCore>& core, std::function<void()> task) {
  // On the main thread the task runs at once, in order with the caller; from any other thread it
  // is posted.
  if (core->on_main_thread())
    task();
  else
    core->post_to_main(std::move(task));
}

}  // namespace

void note_page_load(const std::shared_ptr<AppCore>& core, Webview& webview,
                    const PageLoadEvent& event) {
  const std::string label = webview.label();
  switch (event.kind) {
    case PageLoadEvent::Kind::Started:
      core->pages.load_started(label);
      break;
    case PageLoadEvent::Kind::Committed:
      core->pages.load_committed(label, event.url);
      // The old page's listeners and channel data are dropped only after the new page is
      // committed, not when loading starts.
      forget_page(*core, label);
      break;
    case PageLoadEvent::Kind::Finished:
      core->pages.load_finished(label);
      send_held(core, label);
      break;
  }
}

void note_page_process_gone(const std::shared_ptr<AppCore>& core, Webview& webview) {
  const std::string label = webview.label();
  core->pages.page_gone(label);
  forget_page(*core, label);
  // When schedule yields no pause, no reload is made.
  const auto pause = core->reload_backoff[label].schedule(ReloadBackoff::Clock::now());
  if (!pause) return;
  core->post_to_main_after(*pause, [core, label] { reload_start_page(core, label); });
}

void eval_in_current_page(const std::shared_ptr<AppCore>& core, const std::string& webview_label,
                          std::function<std::string()> make_script) {
  // The page id is taken on the calling thread, so if another page commits before the task runs,
  // shows_own_page fails and the script is dropped without make_script running.
  const PageId page = core->pages.current(webview_label);
  on_main(core, [core, webview_label, page, make_script = std::move(make_script)] {
    if (!core->pages.shows_own_page(webview_label, page)) return;
    auto webview = AppHandle(core).get_webview(webview_label);
    if (!webview) return;
    (void)webview->eval(
        own_page_message_script(make_script(), hostkit::kAssetOrigin, PageReadiness::Any));
  });
}

void deliver_to_own_page(const std::shared_ptr<AppCore>& core, const std::string& webview_label,
                         std::string script) {
  // Both the push and the send happen on the main thread, where the queue is used.
  on_main(core, [core, webview_label, script = std::move(script)]() mutable {
    core->held_messages[webview_label].push(std::move(script));
    send_held(core, webview_label);
  });
}

}  // namespace hostkit
