#pragma once
// Carrying work to the GTK main loop and waiting for it.

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

namespace gtk {

bool on_main_thread();
void mark_main_thread();

// Runs `task` on the main loop later (never inline). Any thread.
void post_to_main(std::function<void()> task);
// Runs `task` on the main loop once `delay` has passed. Any thread.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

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
