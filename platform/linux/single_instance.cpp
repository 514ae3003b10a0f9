// One instance per user: an flock()ed lock file marks the first instance,
// and a local stream socket beside it receives the hand-overs of later
// launches. Both live in the user's private runtime folder.
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/linux/handover_endpoint.hpp"
#include "platform/linux/handover_frame.hpp"
#include "platform/linux/home_folder.hpp"
#include "platform/linux/runtime_folder.hpp"
#include "platform/linux/socket_io.hpp"
#include "platform/linux/unique_fd.hpp"

namespace platform {
namespace {

using namespace linux_impl;

constexpr int kConnectTries = 40;
constexpr std::chrono::milliseconds kConnectPause{25};
constexpr std::chrono::milliseconds kSendTimeout{10000};

class LinuxInstanceLock final : public InstanceLock {
 public:
  LinuxInstanceLock(UniqueFd lock_file, std::unique_ptr<HandoverEndpoint> endpoint)
      : lock_file_(std::move(lock_file)), endpoint_(std::move(endpoint)) {}

  // The lock goes first, then the endpoint.
  ~LinuxInstanceLock() override {
    lock_file_.reset();  // closing the only descriptor drops the flock
    endpoint_.reset();
  }

 private:
  UniqueFd lock_file_;
  std::unique_ptr<HandoverEndpoint> endpoint_;
};

// Takes a lock on an open folder for a moment, trying for about a second.
bool lock_folder(int folder_fd) {
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    if (::flock(folder_fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(kConnectPause);
  }
  return false;
}

// Removes what stands at the lock file's name without being a file (a link,
// a folder, a pipe): in the user's private folder it can only be a leftover.
// Launches clear it one at a time, under a lock on the folder, and never
// remove a regular file, which may be another launch's fresh lock file.
bool clear_leftover(const std::filesystem::path& folder, const std::filesystem::path& path) {
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.valid() || !lock_folder(folder_fd.get())) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISREG(info.st_mode)) return true;
  return (S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0;
}

// The lock file, opened without following a link and only when it is a
// regular file; a leftover in its place is cleared once.
UniqueFd open_lock_file(const std::filesystem::path& folder, const std::filesystem::path& path) {
  for (int attempt = 0;; ++attempt) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    struct stat info {};
    if (fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) return fd;
    if (attempt == 1 || !clear_leftover(folder, path)) return {};
  }
}

enum class Connect { kConnected, kNobody, kBusy };

Connect connect_to(const std::filesystem::path& socket_path, UniqueFd& connection) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_path.string();
  if (path.size() >= sizeof address.sun_path) return Connect::kNobody;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return Connect::kNobody;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A full listen queue: the first instance runs but has not caught up.
    return errno == EAGAIN ? Connect::kBusy : Connect::kNobody;
  }
  connection = std::move(fd);
  return Connect::kConnected;
}

// Connects to the first instance: a missing endpoint counts against the 40
// tries, a busy one only against the deadline.
UniqueFd connect_before(const std::filesystem::path& socket_path, Clock::time_point deadline) {
  UniqueFd connection;
  for (int misses = 0; misses < kConnectTries && Clock::now() < deadline;) {
    const Connect outcome = connect_to(socket_path, connection);
    if (outcome == Connect::kConnected) return connection;
    if (outcome == Connect::kNobody) ++misses;
    std::this_thread::sleep_for(kConnectPause);
  }
  return {};
}

enum class Handed { kDone, kRefused, kFailed };

// Sends the frame on one connection and waits for the answer. kRefused: the
// connection ended without one, which the first instance does only with a
// frame it has not delivered, so sending it again is safe.
Handed send_frame(int connection, const std::string& frame, Clock::time_point deadline) {
  // Our command line goes only to a process of this user.
  const auto uid = peer_uid(connection);
  if (!uid || *uid != ::geteuid()) return Handed::kFailed;
  const IoResult sent = write_all(connection, frame, deadline, -1);
  if (sent == IoResult::kTimedOut) return Handed::kFailed;
  // The answer comes once the first instance's receiver has returned.
  std::string answer;
  IoResult read = IoResult::kOk;
  while (answer.size() < kHandoverAnswerSize &&
         (read = read_some(connection, answer, kHandoverAnswerSize - answer.size(), deadline,
                           -1)) == IoResult::kOk) {
  }
  if (answer.size() == kHandoverAnswerSize) return Handed::kDone;
  return read == IoResult::kClosed || read == IoResult::kFailed ? Handed::kRefused
                                                                : Handed::kFailed;
}

}  // namespace

InstanceDecision acquire_single_instance(const std::string& identifier, HandoverReceiver receiver,
                                         MainThreadPoster post) {
  InstanceDecision decision;
  decision.first = true;
  // Anything short of finding the lock held makes this the first instance.
  auto folder = instance_runtime_folder(identifier);
  if (!folder) {
    std::fprintf(stderr, "lorivex: %s; running without the single-instance lock\n",
                 folder.error_message().c_str());
  }
  if (!usable_folder_name(identifier) || !folder) {
    decision.lock = std::make_unique<LinuxInstanceLock>(UniqueFd(), nullptr);
    return decision;
  }
  UniqueFd lock_file = open_lock_file(*folder, instance_lock_path(*folder, identifier));
  if (lock_file.valid()) {
    int locked;
    do {
      locked = ::flock(lock_file.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
      decision.first = false;
      return decision;
    }
    if (locked != 0) lock_file.reset();
  }
  // Only the lock holder may (re)bind the socket path: without the lock an
  // instance that does hold it could be serving there. Without an endpoint
  // this stays the first instance; later launches find nothing to hand over
  // to and end after their tries.
  std::unique_ptr<HandoverEndpoint> endpoint;
  if (lock_file.valid()) {
    auto opened = HandoverEndpoint::open(handover_socket_path(*folder, identifier),
                                         std::move(receiver), std::move(post));
    if (opened) endpoint = std::move(*opened);
  }
  decision.lock = std::make_unique<LinuxInstanceLock>(std::move(lock_file), std::move(endpoint));
  return decision;
}

void hand_over_to_first_instance(const std::string& identifier, const HandoverMessage& message) {
  auto folder = instance_runtime_folder(identifier);
  if (!usable_folder_name(identifier) || !folder) return;
  const auto socket_path = handover_socket_path(*folder, identifier);
  const std::string frame = encode_handover_frame(message);
  // The 40 tries find a first instance that serves; one whose queue is full
  // is waited for as long as for its answer.
  UniqueFd connection = connect_before(socket_path, Clock::now() + kSendTimeout);
  const auto deadline = Clock::now() + kSendTimeout;
  while (connection.valid()) {
    if (send_frame(connection.get(), frame, deadline) != Handed::kRefused) return;
    std::this_thread::sleep_for(kConnectPause);
    connection = connect_before(socket_path, deadline);
  }
}

}  // namespace platform
