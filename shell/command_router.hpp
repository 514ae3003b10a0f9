#pragma once
// Where a page command goes: the grant check, then the shell's built-in
// groups, a plugin, or the host's own handler.

#include <memory>

#include "shell/invoke.hpp"

namespace hostkit {

class AppCore;

// Runs on the main thread. Answers the request exactly once, now or later.
void route_page_command(const std::shared_ptr<AppCore>& core, InvokeRequest request);

}  // namespace hostkit
