#pragma once
// How the C library hands out large blocks.

namespace platform::linux_impl {

// From now on every block of 256 KiB or more is mapped on its own and given
// back to the system when freed. Without this glibc raises its threshold
// after the first large block is freed, and the later ones (decoded
// front-end files, command bodies) stay in the heaps of the worker threads
// that made them: tens of MiB kept after a large front end has been served.
void map_large_blocks_apart();

}  // namespace platform::linux_impl
