#pragma once
// lx_save_file: the page hands over a download's bytes (raw body) and its
// percent-encoded name (header "x-lx-filename"); the host asks the user where
// to save it and answers true (written), false (cancelled) or an error text.

#include <string_view>

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace host {

inline constexpr std::string_view kFileNameHeader = "x-lx-filename";
inline constexpr std::string_view kRawBodyRequiredText = "lx_save_file expects a raw byte body";

// Takes the request over and returns at once: a task on the runtime checks
// it, works out the name and waits for the dialog and the write on the
// blocking pool without holding a worker; the task alone answers the page.
void start_lx_save_file(hostkit::AppHandle app, hostkit::InvokeRequest request);

}  // namespace host
