#pragma once
// lx_set_background: keeps the window's theme and background colour in step
// with the look the page shows.

#include "host/src/background_colours.hpp"
#include "shell/invoke.hpp"
#include "shell/window.hpp"

namespace host {

inline constexpr char kSetBackgroundCommand[] = "lx_set_background";
inline constexpr char kNotWebviewWindowText[] =
    "the calling webview does not belong to a webview window";

// Runs the command for `request` on `window`, the window holding the calling
// web view (null when there is none), and answers the request before it
// returns: null on success, else the error text. Every argument is read
// before anything changes.
void lx_set_background(hostkit::Window* window, hostkit::InvokeRequest& request);

}  // namespace host
