#pragma once
// lx_save_file: native "save as" of bytes the page downloads. Runs as a task
// of the async runtime, which alone answers the page.

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace host {

inline constexpr char kSaveFileCommand[] = "lx_save_file";

// Moves the whole request into a new task on the async runtime and returns
// at once; nothing waits for the task.
void start_lx_save_file(hostkit::AppHandle app, hostkit::InvokeRequest request);

}  // namespace host
