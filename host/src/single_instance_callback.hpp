#pragma once
// What the running instance does when a second launch hands over.

#include <string>
#include <vector>

#include "shell/app.hpp"

namespace host {

// Runs the deep-link command-line test on the handed-over arguments (which
// forwards a deep link to the page at once), then brings "main" to the front.
// The working directory is not used.
void single_instance_callback(hostkit::AppHandle& app, std::vector<std::string> args,
                              std::string cwd);

}  // namespace host
