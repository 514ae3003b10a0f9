#pragma once
// Handing memory the program has freed back to the system.

namespace platform {

// Returns the pages of freed heap blocks, in every thread's heap, to the
// system. It walks the heaps under their locks: call it off the main thread,
// once a burst of work has ended, not per allocation.
void return_freed_memory();

}  // namespace platform
