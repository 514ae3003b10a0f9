// The program's global allocation functions. A failed allocation does not
// throw: it writes "memory allocation of N bytes failed" and stops the
// program fail-fast, like every other unhandled failure. The std::nothrow
// forms still answer null, for callers that size a buffer from outside
// input and end only their own command when it cannot be had.
//
// Linked into the program as an object, so these replace the C++ runtime's
// forms; every form, delete included, is replaced so that all of them meet
// on malloc and free.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "platform/process.hpp"

namespace {

// Formats the message on the stack: there is no memory to build it in.
[[noreturn]] void allocation_failed(std::size_t size) {
  constexpr std::string_view kBefore = "memory allocation of ";
  constexpr std::string_view kAfter = " bytes failed";
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  char text[kBefore.size() + sizeof digits + kAfter.size()];
  std::size_t length = kBefore.copy(text, kBefore.size());
  while (count > 0) text[length++] = digits[--count];
  length += kAfter.copy(text + length, kAfter.size());
  platform::fail_fast(std::string_view(text, length));
}

void* try_allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* try_allocate(std::size_t size, std::align_val_t alignment) noexcept {
  const auto align = static_cast<std::size_t>(alignment);
  if (size == 0) size = 1;
#if defined(_WIN32)
  return _aligned_malloc(size, align);
#else
  void* memory = nullptr;
  return posix_memalign(&memory, align < sizeof(void*) ? sizeof(void*) : align, size) == 0
             ? memory
             : nullptr;
#endif
}

void release(void* memory) noexcept { std::free(memory); }

void release(void* memory, std::align_val_t) noexcept {
#if defined(_WIN32)
  _aligned_free(memory);
#else
  std::free(memory);
#endif
}

void* allocate(std::size_t size) {
  if (void* memory = try_allocate(size)) return memory;
  allocation_failed(size);
}

void* allocate(std::size_t size, std::align_val_t alignment) {
  if (void* memory = try_allocate(size, alignment)) return memory;
  allocation_failed(size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return try_allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return try_allocate(size, alignment);
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }

void operator delete(void* memory, std::align_val_t alignment) noexcept {
  release(memory, alignment);
}
void operator delete[](void* memory, std::align_val_t alignment) noexcept {
  release(memory, alignment);
}
void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept {
  release(memory, alignment);
}
void operator delete[](void* memory, std::size_t, std::align_val_t alignment) noexcept {
  release(memory, alignment);
}
void operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(memory, alignment);
}
void operator delete[](void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(memory, alignment);
}
