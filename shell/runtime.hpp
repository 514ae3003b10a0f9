#pragma once
// The async runtime: a fixed pool of workers (one per logical processor)
// for tasks, and a blocking pool (up to 512 threads, started on demand) for
// waits, file writes and network reads. A task that waits for a blocking
// step hands over a continuation instead of holding a worker.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace hostkit {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned max_blocking = 512);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker thread.
  void spawn(std::function<void()> task);

  // Runs `work` on the blocking pool, then `then` on a worker thread with its
  // result. When `work` throws, `then` gets the runtime's text for the stopped
  // task: "task N panicked" or "task N panicked with message \"...\"".
  template <class T>
  void spawn_blocking(std::function<T()> work, std::function<void(util::Result<T>)> then) {
    auto shared_then = std::make_shared<std::function<void(util::Result<T>)>>(std::move(then));
    auto slot = std::make_shared<std::optional<util::Result<T>>>();
    run_blocking(
        [work = std::move(work), slot] { slot->emplace(work()); },
        [this, slot, shared_then](std::optional<std::string> failure) {
          spawn([slot, shared_then, failure = std::move(failure)] {
            if (failure) {
              (*shared_then)(util::make_error(*failure));
            } else {
              (*shared_then)(std::move(**slot));
            }
          });
        });
  }

  unsigned worker_count() const;
  unsigned blocking_threads() const;  // started so far

 private:
  void run_blocking(std::function<void()> work,
                    std::function<void(std::optional<std::string> failure)> done);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hostkit
