#pragma once
// Which page each web view shows, as its load notices tell it. A page is one
// document: it ends when the web view commits to the next one or when the
// process that ran it dies, and its scripts, callbacks and listeners end with
// it. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace hostkit {

// One page of a web view; 0 stands for none (before the first page).
using PageId = uint64_t;

class PageTracker {
 public:
  // `own_origin`: the origin of the program's own pages ("hostkit://localhost").
  explicit PageTracker(std::string own_origin) : own_origin_(std::move(own_origin)) {}

  // A load began; the old page stays until the new one is committed.
  void load_started(const std::string& webview_label);
  // A new page at `url` replaced the old one.
  void load_committed(const std::string& webview_label, const std::string& url);
  void load_finished(const std::string& webview_label);
  // The process of the page died: the page is gone and none replaces it yet.
  void page_gone(const std::string& webview_label);

  PageId current(const std::string& webview_label) const;
  // Whether `page` is still shown and is one of the program's own.
  bool shows_own_page(const std::string& webview_label, PageId page) const;
  // Whether the page shown is one of the program's own and has finished
  // loading, so its scripts have run and it listens.
  bool own_page_loaded(const std::string& webview_label) const;

 private:
  struct State {
    PageId page = 0;
    bool own = false;
    bool loading = false;
  };
  const std::string own_origin_;
  mutable std::mutex mutex_;
  std::map<std::string, State> states_;
  PageId last_page_ = 0;
};

}  // namespace hostkit
