#pragma once
// The async runtime: a fixed pool of workers (one per logical processor)
// for tasks, and a blocking pool (up to 512 threads, started on demand) for
// waits, file writes and network reads. A task that waits for a blocking
// step hands over a continuation instead of holding a worker.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    auto slot = std::make_shared<std::optional<T>>();
    run_blocking([work = std::move(work), slot] { slot->emplace(work()); },
                 [slot, then = std::move(then)](std::optional<std::string> failure) mutable {
                   if (failure) {
                     then(util::make_error(std::move(*failure)));
                   } else {
                     then(util::Result<T>(std::move(**slot)));
                   }
                 });
  }

  unsigned blocking_threads() const;  // started so far and still alive

 private:
  // `done` runs on a worker with nullopt on success or the failure text.
  void run_blocking(std::function<void()> work,
                    std::function<void(std::optional<std::string> failure)> done);
  struct Impl;
  // Shared with the detached blocking threads, which may outlive the runtime.
  std::shared_ptr<Impl> impl_;
};

}  // namespace hostkit
