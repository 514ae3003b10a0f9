#pragma once
// A growable byte buffer whose allocations may fail: a download answer sets
// its size, so running out of memory must end the command that asked, not
// the program (the global operator new ends the program instead).

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/result.hpp"

namespace hostkit {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Room for `capacity` bytes in all. On failure ("memory allocation of N
  // bytes failed") the buffer is as it was.
  util::Status reserve(size_t capacity);
  // Appends, at least doubling the room when it runs out, but never beyond
  // `growth_limit` unless the bytes themselves need more.
  util::Status append(std::span<const uint8_t> bytes, size_t growth_limit = SIZE_MAX);

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace hostkit
