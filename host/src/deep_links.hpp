#pragma once
// Delivery of deep links to the page as the event `lx:deep-link`.

#include <string>
#include <vector>

#include "shell/app.hpp"

namespace host {

// The deep-link steps of the set-up step: register the schemes (a failure is
// dropped), listen for deep links that arrive later, and deliver the one the
// launch carried 4 seconds from now at the earliest.
void setup_deep_links(hostkit::AppHandle& app);

// Listener of "deep-link://new-url": a strict JSON array of absolute URLs,
// forwarded as a whole or not at all.
void on_deep_link_urls(hostkit::AppHandle& app, const std::string& payload);

// Brings "main" to the front and raises `lx:deep-link` in its page, once
// that is the program's own page and has finished loading. Any thread.
void emit_deep_links(const hostkit::AppHandle& app, std::vector<std::string> urls);

// Body of the start-up delivery thread.
void delayed_emit_deep_links(hostkit::AppHandle app, std::vector<std::string> urls);

}  // namespace host
