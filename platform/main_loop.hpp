#pragma once
// The one way onto the event loop's thread. Usable from any thread, and
// before the toolkit has started: posted work then waits for the loop.

#include <chrono>
#include <functional>
#include <string_view>

namespace platform {

// Runs `task` on the event loop, later (never inline).
void post_to_main(std::function<void()> task);
// Runs `task` on the event loop once `delay` has passed.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

// Whether the caller runs on the event loop's thread (false before the back
// end has started).
bool on_main_thread();

// For functions that must run on the event loop, or must never block it: a
// call from the wrong thread ends the program at once with a message that
// names `function`, instead of racing the toolkit or waiting forever.
void expect_main_thread(std::string_view function);
void expect_off_main_thread(std::string_view function);

}  // namespace platform
