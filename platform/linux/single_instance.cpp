// One instance per user: an flock()ed lock file marks the first instance,
// and a local stream socket beside it receives the hand-overs of later
// launches. Both live in the user's private runtime folder.
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/linux/handover_endpoint.hpp"
#include "platform/linux/handover_frame.hpp"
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

// A name that stays one file inside the runtime folder.
bool usable_identifier(const std::string& identifier) {
  return !identifier.empty() && identifier.find('/') == std::string::npos &&
         identifier.find('\0') == std::string::npos && identifier != "." && identifier != "..";
}

UniqueFd connect_to(const std::filesystem::path& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_path.string();
  if (path.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return {};
  // A full backlog gives EAGAIN at once; it counts as a miss like a missing socket.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

}  // namespace

InstanceDecision acquire_single_instance(const std::string& identifier, HandoverReceiver receiver,
                                         MainThreadPoster post) {
  InstanceDecision decision;
  decision.first = true;
  // Anything short of finding the lock held makes this the first instance.
  auto folder = instance_runtime_folder();
  if (!usable_identifier(identifier) || !folder) {
    decision.lock = std::make_unique<LinuxInstanceLock>(UniqueFd(), nullptr);
    return decision;
  }
  UniqueFd lock_file(::open(instance_lock_path(*folder, identifier).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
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
  auto folder = instance_runtime_folder();
  if (!usable_identifier(identifier) || !folder) return;
  const auto socket_path = handover_socket_path(*folder, identifier);
  UniqueFd connection;
  for (int attempt = 0; attempt < kConnectTries && !connection.valid(); ++attempt) {
    connection = connect_to(socket_path);
    if (!connection.valid()) std::this_thread::sleep_for(kConnectPause);
  }
  if (!connection.valid()) return;
  // Our command line goes only to a process of this user.
  const auto uid = peer_uid(connection.get());
  if (!uid || *uid != ::geteuid()) return;
  const auto deadline = Clock::now() + kSendTimeout;
  if (write_all(connection.get(), encode_handover_frame(message), deadline, -1) != IoResult::kOk) {
    return;
  }
  // The answer comes once the first instance's receiver has returned.
  std::string answer;
  while (answer.size() < kHandoverAnswerSize &&
         read_some(connection.get(), answer, kHandoverAnswerSize - answer.size(), deadline, -1) ==
             IoResult::kOk) {
  }
}

}  // namespace platform
