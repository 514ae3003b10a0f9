#pragma once
// Running a piece of work on a thread with a chosen name and stack size and
// waiting for it.

#include <cstddef>
#include <functional>
#include <string>

#include "util/result.hpp"

namespace platform {

// Starts a thread named `name` (cut to what the system keeps) with a stack
// of `stack_size` bytes, runs `work` on it and waits for it to end. Fails
// with the system's description when the thread cannot be started.
util::Status run_on_named_thread(const std::string& name, size_t stack_size,
                                 std::function<void()> work);

}  // namespace platform
