#pragma once
// The lock a restore holds from start to end. Move and resize handlers only
// try it and drop their event while a restore runs. Those events can arrive
// on the restoring thread itself (a back end may report the restore's own
// window changes at once), and trying a std::mutex from the thread that holds
// it is undefined, so the holder is also marked in a flag that is checked
// first.

#include <atomic>
#include <mutex>

namespace hostkit {

class RestoreGuard {
 public:
  void lock() {
    mutex_.lock();
    held_.store(true);
  }

  void unlock() {
    held_.store(false);
    mutex_.unlock();
  }

  bool try_lock() {
    if (held_.load()) return false;
    if (!mutex_.try_lock()) return false;
    held_.store(true);
    return true;
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> held_{false};
};

}  // namespace hostkit
