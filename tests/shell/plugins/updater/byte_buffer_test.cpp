// The download buffer: growth that keeps every byte, and allocation failures
// that come back as errors with the buffer unchanged.
#include "shell/plugins/updater/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

// The sanitizers end the program on an impossible allocation unless told to
// answer it with NULL, as the C library does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using hostkit::ByteBuffer;

std::vector<uint8_t> sequence(size_t size, uint8_t first) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(ByteBuffer, GrowsByDoublingUpToTheLimitAndKeepsEveryByte) {
  ByteBuffer buffer;
  std::vector<uint8_t> expected;
  for (size_t size : {1u, 100u, 70000u, 3u, 150000u, 50000u}) {
    auto piece = sequence(size, static_cast<uint8_t>(size));
    ASSERT_TRUE(buffer.append(piece, 300000));
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(std::vector<uint8_t>(buffer.bytes().begin(), buffer.bytes().end()), expected);
  // 64 KiB, doubled to 128 KiB and 256 KiB, then held at the growth limit.
  EXPECT_EQ(buffer.capacity(), 300000u);

  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.size(), expected.size());
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_TRUE(buffer.bytes().empty());
}

TEST(ByteBuffer, ReportsAFailedAllocationAndStaysAsItWas) {
  ByteBuffer buffer;
  auto piece = sequence(1000, 7);
  ASSERT_TRUE(buffer.append(piece));
  const size_t impossible = std::numeric_limits<size_t>::max() / 2;
  auto status = buffer.reserve(impossible);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error_message(),
            "memory allocation of " + std::to_string(impossible) + " bytes failed");
  EXPECT_EQ(std::vector<uint8_t>(buffer.bytes().begin(), buffer.bytes().end()), piece);
  EXPECT_TRUE(buffer.append(piece));  // still usable
  EXPECT_EQ(buffer.size(), 2000u);
}

}  // namespace
