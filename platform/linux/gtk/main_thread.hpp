#pragma once
// Carrying work to the GTK main loop and waiting for it.

#include <future>
#include <type_traits>

#include "platform/main_loop.hpp"

namespace platform::gtk {

// The calling thread becomes the one that runs the event loop.
void mark_main_thread();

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

}  // namespace platform::gtk
