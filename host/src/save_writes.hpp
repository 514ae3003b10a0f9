#pragma once
// The file writes of saves under way. The program's exit lets them finish
// before the process ends, or stops them cleanly (the chosen file keeps its
// old content, nothing half-written stays behind) when they take too long.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>

namespace host {

// The answer of a save whose write would start after the exit began.
inline constexpr std::string_view kProgramEndingText = "the program is ending; nothing was written";

class SaveWrites {
 public:
  // Held for the length of one write.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();

   private:
    friend class SaveWrites;
    explicit Ticket(SaveWrites* owner) : owner_(owner) {}
    SaveWrites* owner_;
  };

  // Admits a new write; nullopt once the exit has begun.
  std::optional<Ticket> begin();

  // The system's write(2) for the writes admitted here. Once the exit has
  // stopped waiting it fails with ECANCELED, so that a write under way gives
  // up at its next piece and its writer removes the new file.
  ssize_t write(int fd, const void* data, size_t size) const;

  // Admits no new write. Waits up to `finish_within` for the writes under
  // way to end, then tells them to stop and waits up to `stop_within` more.
  void end(std::chrono::milliseconds finish_within, std::chrono::milliseconds stop_within);

 private:
  void finished();

  std::mutex mutex_;
  std::condition_variable idle_;
  size_t running_ = 0;
  bool ended_ = false;
  std::atomic<bool> stopping_{false};
};

// The process's one set, which the program's exit ends.
SaveWrites& save_writes();

}  // namespace host
