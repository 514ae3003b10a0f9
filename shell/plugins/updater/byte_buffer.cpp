/*
 * Owns a malloc'd byte block that grows with realloc, so a failed allocation comes back as an
 * error Status instead of ending the program. Moves hand the block over and leave the source empty
 * and reusable; append grows only through reserve, which leaves the old block and its bytes
 * untouched when realloc fails.
 */
#include "shell/plugins/updater/byte_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace hostkit {
namespace {

constexpr size_t kFirstCapacity = 64 * 1024;

util::Error allocation_failed(size_t bytes) {
  return util::make_error("memory allocation of " + std::to_string(bytes) + " bytes failed");
}

}  // namespace

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  // The self-move check keeps the buffer from freeing the block it is about to take back.
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

util::Status ByteBuffer::reserve(size_t capacity) {
  if (capacity <= capacity_) return {};
  // realloc moves large blocks by remapping their pages, without copying.
  void* grown = std::realloc(data_, capacity);
  if (!grown) return allocation_failed(capacity);
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = capacity;
  return {};
}

util::Status ByteBuffer::append(std::span<const uint8_t> bytes, size_t growth_limit) {
  if (bytes.empty()) return {};
  const size_t needed = size_ + bytes.size();
  if (needed > capacity_) {
    // Example: capacity 64 KiB, size 60 KiB, 10 KiB appended, limit 100 KiB gives doubled 128 KiB,
    // capped to 100 KiB, above the 70 KiB needed. The SIZE_MAX guard keeps the doubling from
    // overflowing.
    size_t doubled = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : std::max(capacity_ * 2, kFirstCapacity);
    if (auto status = reserve(std::max(needed, std::min(doubled, growth_limit))); !status)
      return status;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return {};
}

}  // namespace hostkit
