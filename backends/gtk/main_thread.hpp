#pragma once
// Carrying work to the GTK main loop and waiting for it.

#include <chrono>
#include <functional>
#include <future>
#include <string_view>
#include <type_traits>

namespace gtk {

// Whether the caller runs on the event loop's thread (false before the back
// end has started).
bool on_main_thread();
// The calling thread becomes the one that runs the event loop.
void mark_main_thread();

// Runs `task` on the main loop later (never inline). Any thread, also before
// the toolkit has started: the work then waits for the loop.
void post_to_main(std::function<void()> task);
// Runs `task` on the main loop once `delay` has passed. Any thread.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

// For functions that must run on the event loop, or must never block it: a
// call from the wrong thread ends the program at once with a message that
// names `function`, instead of racing the toolkit or waiting forever.
void expect_main_thread(std::string_view function);
void expect_off_main_thread(std::string_view function);

// Runs `fn` on the main thread and returns its result: directly when called
// there, otherwise through the loop while the caller waits.
template <class F>
auto run_on_main(F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  std::promise<R> promise;
  auto future = promise.get_future();
  post_to_main([&] {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise.set_value();
    } else {
      promise.set_value(fn());
    }
  });
  return future.get();
}

}  // namespace gtk
