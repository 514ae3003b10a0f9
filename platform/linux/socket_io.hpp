#pragma once
// Blocking-style reads and writes on a non-blocking local socket, bounded by
// a deadline and cut short when a cancel descriptor becomes readable.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_impl {

using Clock = std::chrono::steady_clock;

enum class IoResult { kOk, kTimedOut, kCancelled, kClosed, kFailed };

// Waits until `fd` is readable (or writable); -1 as `cancel_fd` means none.
IoResult wait_for(int fd, short events, Clock::time_point deadline, int cancel_fd);

// Reads what is available (at most `limit` bytes) into `out`, waiting for the
// first byte; kClosed on end of stream.
IoResult read_some(int fd, std::string& out, size_t limit, Clock::time_point deadline,
                   int cancel_fd);

IoResult write_all(int fd, std::string_view bytes, Clock::time_point deadline, int cancel_fd);

// The user id of the process on the other end of a connected local socket.
std::optional<uid_t> peer_uid(int fd);

}  // namespace platform::linux_impl
