#pragma once
// Running script in a real web view from a test thread and reading the
// result as JSON text.

#include <chrono>
#include <optional>
#include <string>

#include "shell/window.hpp"

namespace testing_support {

// Runs `body` as the body of an async function in the page (it may `await`
// and `return` a JSON-serialisable value). Must not be called on the main
// thread: the loop there carries it out. Returns the JSON text of the
// result, or "error: <message>" when the script throws.
std::string eval_in_page(hostkit::Webview& webview, const std::string& body,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Polls `body` (a boolean expression) until it is true.
bool wait_in_page(hostkit::Webview& webview, const std::string& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testing_support
