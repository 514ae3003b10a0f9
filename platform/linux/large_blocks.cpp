#include "platform/linux/large_blocks.hpp"

#include <malloc.h>

#include "platform/freed_memory.hpp"

namespace platform::linux_impl {

void map_large_blocks_apart() {
  // A fixed threshold also turns glibc's own raising of it off.
  constexpr int kThreshold = 256 * 1024;
  (void)mallopt(M_MMAP_THRESHOLD, kThreshold);
}

}  // namespace platform::linux_impl

namespace platform {

void return_freed_memory() { (void)malloc_trim(0); }

}  // namespace platform
