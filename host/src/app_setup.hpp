#pragma once

#include "shell/app.hpp"
#include "util/result.hpp"

namespace host {

// The set-up step, run once on the main thread when the loop is ready and
// "main" exists: the window steps, then the deep-link steps. Always succeeds.
util::Status app_setup(hostkit::AppHandle& app);

}  // namespace host
