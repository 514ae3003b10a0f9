#pragma once
// The page's JSON commands as script messages (WebviewOptions'
// command_bridge_script): each message becomes a request of the command
// scheme, handled and answered as a fetch of that scheme would be.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gui.hpp"

namespace gtk {

// Fills in which web view asked and the address it shows now.
void describe_caller(WebKitWebView* view, hostkit::SchemeRequest& request);

// Puts `script` into the top frame of `view`'s pages, in a script world of
// its own, and answers its messages through `handler`.
void install_command_bridge(WebKitWebView* view, const std::string& script,
                            hostkit::SchemeHandler handler);

}  // namespace gtk
