/*
 * Holds the state of each web view under one mutex. Each commit and each process death takes a new
 * id from one shared counter, so an id captured earlier no longer matches once the page changes. 0
 * means no page yet.
 */
#include "shell/page_tracker.hpp"

#include "shell/ipc_protocol.hpp"

namespace hostkit {

void PageTracker::load_started(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  // operator[] creates state with page 0 for a web view not seen before, so a load that starts
  // before any commit shows no page.
  states_[webview_label].loading = true;
}

void PageTracker::load_committed(const std::string& webview_label, const std::string& url) {
  std::lock_guard lock(mutex_);
  // A committed page is marked as loading until load_finished.
  states_[webview_label] = State{++last_page_, hostkit::has_origin(url, own_origin_), true};
}

void PageTracker::load_finished(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  states_[webview_label].loading = false;
}

void PageTracker::page_gone(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  // The dead page gets a fresh id marked not own, so earlier ids stop matching and own_page_loaded
  // stays false until the next commit.
  states_[webview_label] = State{++last_page_, false, false};
}

PageId PageTracker::current(const std::string& webview_label) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.find(webview_label);
  return it == states_.end() ? 0 : it->second.page;
}

bool PageTracker::shows_own_page(const std::string& webview_label, PageId page) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.find(webview_label);
  return it != states_.end() && page != 0 && it->second.page == page && it->second.own;
}

bool PageTracker::own_page_loaded(const std::string& webview_label) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.find(webview_label);
  return it != states_.end() && it->second.page != 0 && it->second.own && !it->second.loading;
}

}  // namespace hostkit
