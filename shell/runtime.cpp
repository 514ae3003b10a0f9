#include "shell/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace hostkit {
namespace {

// Text the runtime gives for a blocking task that stopped by throwing.
std::string stopped_task_text(uint64_t id, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return "task " + std::to_string(id) + " panicked with message \"" + e.what() + "\"";
  } catch (...) {
    return "task " + std::to_string(id) + " panicked";
  }
}

constexpr auto kIdleBlockingThreadLifetime = std::chrono::seconds(10);

}  // namespace

struct Runtime::Impl {
  struct BlockingJob {
    uint64_t id;
    std::function<void()> work;
    std::function<void(std::optional<std::string>)> done;
  };

  std::mutex mutex;
  std::condition_variable worker_cv;
  std::condition_variable blocking_cv;
  std::deque<std::function<void()>> tasks;
  std::deque<BlockingJob> blocking_jobs;
  std::vector<std::thread> workers;
  unsigned max_blocking;
  unsigned blocking_alive = 0;
  unsigned blocking_idle = 0;
  uint64_t next_task_id = 1;
  bool stopping = false;

  void worker_loop() {
    std::unique_lock lock(mutex);
    while (true) {
      worker_cv.wait(lock, [&] { return stopping || !tasks.empty(); });
      if (tasks.empty()) return;  // stopping and drained
      auto task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
        // A task that throws only ends itself; the worker goes on.
      }
      lock.lock();
    }
  }

  void blocking_loop() {
    std::unique_lock lock(mutex);
    while (true) {
      ++blocking_idle;
      const bool woke = blocking_cv.wait_for(lock, kIdleBlockingThreadLifetime,
                                             [&] { return stopping || !blocking_jobs.empty(); });
      --blocking_idle;
      if (!woke || blocking_jobs.empty()) break;  // idle too long, or stopping
      BlockingJob job = std::move(blocking_jobs.front());
      blocking_jobs.pop_front();
      lock.unlock();
      std::optional<std::string> failure;
      try {
        job.work();
      } catch (...) {
        failure = stopped_task_text(job.id, std::current_exception());
      }
      auto done = std::move(job.done);
      push_task([done = std::move(done), failure = std::move(failure)]() mutable {
        done(std::move(failure));
      });
      lock.lock();
    }
    --blocking_alive;
  }

  void push_task(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    worker_cv.notify_one();
  }
};

Runtime::Runtime(unsigned workers, unsigned max_blocking) : impl_(std::make_shared<Impl>()) {
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  impl_->max_blocking = std::max(1u, max_blocking);
  // Each worker shares the state, so one that ends the runtime from a task
  // of its own (by letting go of its last owner) finds it when it returns.
  for (unsigned i = 0; i < workers; ++i) {
    impl_->workers.emplace_back([impl = impl_] { impl->worker_loop(); });
  }
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Idle blocking threads leave now; busy ones finish their step first and
  // keep the shared state alive until then. Their continuations find no
  // worker and are dropped with it.
  impl_->blocking_cv.notify_all();
  impl_->worker_cv.notify_all();
  for (auto& t : impl_->workers) {
    // A worker cannot wait for itself: it leaves once its queue is drained.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

void Runtime::spawn(std::function<void()> task) { impl_->push_task(std::move(task)); }

void Runtime::run_blocking(std::function<void()> work,
                           std::function<void(std::optional<std::string>)> done) {
  bool start_thread = false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->blocking_jobs.push_back({impl_->next_task_id++, std::move(work), std::move(done)});
    // Start a thread when no idle one can take the job and the cap allows.
    if (impl_->blocking_idle < impl_->blocking_jobs.size() &&
        impl_->blocking_alive < impl_->max_blocking) {
      ++impl_->blocking_alive;
      start_thread = true;
    }
  }
  if (start_thread) {
    std::thread([impl = impl_] { impl->blocking_loop(); }).detach();
  } else {
    impl_->blocking_cv.notify_one();
  }
}

unsigned Runtime::blocking_threads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->blocking_alive;
}

}  // namespace hostkit
