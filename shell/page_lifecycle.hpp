#pragma once
// The life of the pages in the web views. What a page registered (its event
// listeners, the channel data parked for it) ends with it; scripts made for
// one page never run in another or in a page of another origin; messages
// meant for whichever own page is shown wait until one is loaded; a page
// whose process died is loaded again.

#include <functional>
#include <memory>
#include <string>

#include "shell/window.hpp"

namespace hostkit {

class AppCore;

// A load notice of a web view. Main thread.
void note_page_load(const std::shared_ptr<AppCore>& core, Webview& webview,
                    const PageLoadEvent& event);

// The process of the web view's page died: the page is gone, and the web
// view loads its start page again (after a pause if it keeps dying). Main
// thread.
void note_page_process_gone(const std::shared_ptr<AppCore>& core, Webview& webview);

// Runs a script in the page the web view shows now, provided that page is
// still shown when the script gets there and is one of the program's own.
// `make_script` runs on the main thread, and only then. Any thread.
void eval_in_current_page(const std::shared_ptr<AppCore>& core, const std::string& webview_label,
                          std::function<std::string()> make_script);

// Runs `script` once in the web view's own page: at once when the web view
// shows one that has finished loading, otherwise as soon as it does, in the
// order given. Any thread.
void deliver_to_own_page(const std::shared_ptr<AppCore>& core, const std::string& webview_label,
                         std::string script);

}  // namespace hostkit
