/*
 * Starts work on a detached thread. When the system refuses the thread, the program stops
 * fail-fast.
 */
#include "host/src/detached_thread.hpp"

#include <system_error>
#include <thread>

#include "platform/process.hpp"

namespace host {

void spawn_detached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    platform::fail_fast(kSpawnFailedText);
  }
}

}  // namespace host
