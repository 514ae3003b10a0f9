/*
 * Runs a callable on a new POSIX thread with a chosen stack size and blocks until it ends. The
 * name and the work travel together in a ThreadStart on the caller's stack. thread_main receives
 * it by pointer, names the thread on Linux and runs the work.
 */
#include "platform/common/named_thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> work;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
#if defined(__linux__)
  // Linux keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
#endif
  start->work();
  return nullptr;
}

std::string describe(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

util::Status run_on_named_thread(const std::string& name, size_t stack_size,
                                 std::function<void()> work) {
  // start lives in this frame while the new thread reads it through a pointer, so the join below
  // must come before returning.
  ThreadStart start{name, std::move(work)};
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return util::make_error(describe(e));
  // A stack-size error skips pthread_create and is reported only after the attributes are
  // destroyed.
  int e = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (e == 0) e = pthread_create(&thread, &attr, thread_main, &start);
  pthread_attr_destroy(&attr);
  if (e != 0) return util::make_error(describe(e));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace platform
