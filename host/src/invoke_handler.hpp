#pragma once
// The host's page-command dispatcher: every page command that is not a
// plugin's or a built-in group's comes here.

#include <functional>

#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/window.hpp"

namespace host {

// True when the host took the request (answered, or will answer later);
// false for a name that is not the host's: the request is then released
// unanswered and the shell answers "Command {} not found".
bool app_invoke_handler(hostkit::AppHandle& app, hostkit::InvokeRequest& request);

// The dispatch itself, without the application: `caller` is the window of
// the calling web view (or null), `start_save` takes over an lx_save_file
// request.
bool dispatch_host_command(hostkit::InvokeRequest& request, hostkit::Window* caller,
                           const std::function<void(hostkit::InvokeRequest&&)>& start_save);

}  // namespace host
