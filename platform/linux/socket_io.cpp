/*
 * Turns a non-blocking socket into blocking-style calls bounded by a deadline. read_some and
 * write_all try the system call first and call wait_for only when it would block. wait_for polls
 * the socket together with an optional cancel descriptor until one is ready or the deadline
 * passes; a readable cancel descriptor wins over a ready socket. peer_uid reads the peer's
 * credentials on its own.
 */
#include "platform/linux/socket_io.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::linux_impl {

IoResult wait_for(int fd, short events, Clock::time_point deadline, int cancel_fd) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The time left is truncated to whole milliseconds, so a deadline 0.4 ms away already counts
    // as passed.
    if (left.count() <= 0) return IoResult::kTimedOut;
    pollfd fds[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    const int ready = ::poll(fds, cancel_fd >= 0 ? 2 : 1, int(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return IoResult::kFailed;
    }
    if (ready == 0) continue;  // the loop head decides whether time is up
    if (cancel_fd >= 0 && fds[1].revents != 0) return IoResult::kCancelled;
    if (fds[0].revents != 0) return IoResult::kOk;  // errors surface in the next call
  }
}

IoResult read_some(int fd, std::string& out, size_t limit, Clock::time_point deadline,
                   int cancel_fd) {
  for (;;) {
    char buffer[16384];
    // One call takes at most 16384 bytes, however large limit is.
    const ssize_t got = ::recv(fd, buffer, std::min(limit, sizeof buffer), 0);
    if (got > 0) {
      out.append(buffer, size_t(got));
      return IoResult::kOk;
    }
    if (got == 0) return IoResult::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kFailed;
    if (auto waited = wait_for(fd, POLLIN, deadline, cancel_fd); waited != IoResult::kOk) {
      return waited;
    }
  }
}

IoResult write_all(int fd, std::string_view bytes, Clock::time_point deadline, int cancel_fd) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer fail with EPIPE, giving kFailed instead of a SIGPIPE
    // signal.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes.remove_prefix(size_t(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kFailed;
    if (auto waited = wait_for(fd, POLLOUT, deadline, cancel_fd); waited != IoResult::kOk) {
      return waited;
    }
  }
  return IoResult::kOk;
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

}  // namespace platform::linux_impl
