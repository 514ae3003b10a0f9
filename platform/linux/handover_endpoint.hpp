#pragma once
// The first instance's end of the hand-over: a local stream socket served by
// a thread of its own, which serves many connections at once. Each
// connection of the same user is read with a time limit, so that idle ones
// end without holding up the others; a complete message is posted to the
// event loop, and the sender gets its answer once the receiver has returned
// there. A connection that ends without an answer had its message dropped
// unread, and its sender may send it again.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/linux/unique_fd.hpp"
#include "platform/single_instance.hpp"
#include "util/result.hpp"

namespace platform::linux_impl {

// A peer must deliver its whole frame within this time.
inline constexpr std::chrono::milliseconds kFrameReadTimeout{2000};
// How long a connection waits for the event loop to run the receiver; the
// sender gives up after 10 s anyway.
inline constexpr std::chrono::milliseconds kReceiverWaitLimit{11000};
// Connections served at once; more wait in the socket's listen queue until
// a served one ends.
inline constexpr size_t kMaxConnections = 64;

class HandoverEndpoint {
 public:
  // Binds `socket_path` (replacing a stale socket left by a crashed
  // instance: the caller holds the instance lock) and starts serving.
  static util::Result<std::unique_ptr<HandoverEndpoint>> open(
      const std::filesystem::path& socket_path, HandoverReceiver receiver, MainThreadPoster post);
  // Stops serving, waits for the serving threads and removes the socket file
  // unless another instance has bound the path since.
  ~HandoverEndpoint();

  HandoverEndpoint(const HandoverEndpoint&) = delete;
  HandoverEndpoint& operator=(const HandoverEndpoint&) = delete;

  struct Shared;

 private:
  HandoverEndpoint() = default;

  std::filesystem::path socket_path_;
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  UniqueFd listener_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::shared_ptr<Shared> shared_;
  std::thread acceptor_;
};

}  // namespace platform::linux_impl
