#pragma once
// lx_save_file: the page hands over a download's bytes (raw body) and its
// percent-encoded name (header "x-lx-filename"); the host asks the user where
// to save it and answers true (written), false (cancelled) or an error text.
// Runs as a task of the async runtime, which alone answers the page.

#include <string_view>

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace host {

inline constexpr char kSaveFileCommand[] = "lx_save_file";
inline constexpr std::string_view kFileNameHeader = "x-lx-filename";
inline constexpr std::string_view kRawBodyRequiredText = "lx_save_file expects a raw byte body";

// Moves the whole request into a new task on the async runtime and returns
// at once; nothing waits for the task. The task checks the request, works out
// the name and waits for the dialog and the write on the blocking pool
// without holding a worker.
void start_lx_save_file(hostkit::AppHandle app, hostkit::InvokeRequest request);

// Makes the shell's clean-up before exit wait for the saves being written
// (up to 30 s, then they are stopped cleanly): a process that ends in the
// middle of a write loses the user's save.
void finish_saves_at_exit(const hostkit::AppHandle& app);

}  // namespace host
