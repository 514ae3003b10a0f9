/*
 * Counts admitted writes under a mutex: begin hands out a Ticket, and destroying that Ticket calls
 * finished, which lowers the count and wakes end. end closes admission and waits for the count to
 * reach zero. If time runs out, it sets the atomic stop flag so write fails, then waits once more.
 */
#include "host/src/save_writes.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace host {

SaveWrites::Ticket::Ticket(Ticket&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)) {}

// A moved-from ticket has a null owner, so only the last holder of a ticket marks the write as
// finished.
SaveWrites::Ticket::~Ticket() {
  if (owner_) owner_->finished();
}

std::optional<SaveWrites::Ticket> SaveWrites::begin() {
  std::lock_guard lock(mutex_);
  if (ended_) return std::nullopt;
  ++running_;
  return Ticket(this);
}

ssize_t SaveWrites::write(int fd, const void* data, size_t size) const {
  if (stopping_.load()) {
    errno = ECANCELED;
    return -1;
  }
  return ::write(fd, data, size);
}

void SaveWrites::finished() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  idle_.notify_all();
}

void SaveWrites::end(std::chrono::milliseconds finish_within,
                     std::chrono::milliseconds stop_within) {
  std::unique_lock lock(mutex_);
  ended_ = true;
  const auto done = [this] { return running_ == 0; };
  if (idle_.wait_for(lock, finish_within, done)) return;
  stopping_ = true;
  idle_.wait_for(lock, stop_within, done);
}

SaveWrites& save_writes() {
  static SaveWrites writes;
  return writes;
}

}  // namespace host
