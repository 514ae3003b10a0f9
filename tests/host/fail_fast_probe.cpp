// Meets the program's fail-fast roads on purpose; linked with the program's
// allocation functions. The mode is the first argument:
//   allocate_absurd    asks `new` for 2^62 bytes
//   nothrow_absurd     asks `new (std::nothrow)` for 2^62 bytes, prints "null"
//                      when it gets null and ends with status 0
//   exhaust_memory     caps its address space, then takes 1 MiB blocks until
//                      one cannot be had
//   exhaust_on_thread  the same on a named thread with an 8 MiB stack, the
//                      way the manifest is built
//   spawn_thread       caps its address space below a thread's stack, then
//                      starts one of the host's timer threads

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <new>
#include <string_view>

#include "host/src/detached_thread.hpp"
#include "platform/common/named_thread.hpp"

namespace {

constexpr std::size_t kAbsurdSize = std::size_t(1) << 62;
constexpr std::size_t kBlock = std::size_t(1) << 20;

// Limits the address space to what is mapped now plus `headroom` bytes.
bool cap_address_space(std::size_t headroom) {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  if (pages == 0) return false;
  const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + headroom;
  const rlimit cap{limit, limit};
  return ::setrlimit(RLIMIT_AS, &cap) == 0;
}

// Kept where the compiler cannot prove the blocks unused.
void* volatile g_blocks[1 << 16];

int exhaust_memory() {
  if (!cap_address_space(64 * kBlock)) return 3;
  for (auto& block : g_blocks) block = new char[kBlock];
  return 4;  // never reached: the address space is far smaller
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "allocate_absurd") {
    g_blocks[0] = new char[kAbsurdSize];
    return 4;
  }
  if (mode == "nothrow_absurd") {
    g_blocks[0] = new (std::nothrow) char[kAbsurdSize];
    if (g_blocks[0] != nullptr) return 4;
    std::puts("null");
    return 0;
  }
  if (mode == "exhaust_memory") return exhaust_memory();
  if (mode == "exhaust_on_thread") {
    int result = 5;
    const auto started = platform::run_on_named_thread(
        "generated hostkit context creation", 8 * 1024 * 1024, [&] { result = exhaust_memory(); });
    return started ? result : 6;
  }
  if (mode == "spawn_thread") {
    // Room for the thread's small bookkeeping, not for its 8 MiB stack.
    if (!cap_address_space(2 * kBlock)) return 3;
    host::spawn_detached([] {});
    return 4;
  }
  return 2;
}
