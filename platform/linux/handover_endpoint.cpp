#include "platform/linux/handover_endpoint.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/linux/handover_frame.hpp"
#include "platform/linux/os_error.hpp"
#include "platform/linux/socket_io.hpp"

namespace platform::linux_impl {

struct HandoverEndpoint::Shared {
  HandoverReceiver receiver;
  MainThreadPoster post;
  // The event loop tells the serving thread which connection's message it
  // has handled by writing the connection's number here.
  UniqueFd handled_read;
  UniqueFd handled_write;

  std::mutex mutex;
  bool closing = false;
};

namespace {

using Shared = HandoverEndpoint::Shared;

// How long the serving thread leaves the listener alone when the process is
// out of descriptors (the pending connection stays readable).
constexpr std::chrono::milliseconds kAcceptPause{50};

struct Peer {
  enum class Stage { kReading, kDelivering, kAnswering };
  uint64_t number;
  UniqueFd fd;
  Clock::time_point deadline;
  Stage stage = Stage::kReading;
  HandoverFrameReader reader;
  std::string unsent;  // what is left of the answer
  bool done = false;   // to be closed
};

// One thread serves every connection: it accepts while there is room, reads
// frames, hands complete messages to the event loop and writes the answers.
class Server {
 public:
  Server(std::shared_ptr<Shared> shared, int listener, int stop_fd)
      : shared_(std::move(shared)), listener_(listener), stop_fd_(stop_fd) {}

  void run() {
    for (;;) {
      std::vector<pollfd> fds = watched();
      if (::poll(fds.data(), fds.size(), timeout_ms()) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;  // the endpoint closes
      if (fds[1].revents != 0) take_handled();
      for (size_t i = 3; i < fds.size(); ++i) {
        if (fds[i].revents != 0) serve(*peers_[i - 3]);
      }
      if (fds[2].revents != 0) accept_new();
      const auto now = Clock::now();
      for (auto& peer : peers_) {
        if (now >= peer->deadline) peer->done = true;  // too slow: dropped without an answer
      }
      std::erase_if(peers_, [](const auto& peer) { return peer->done; });
    }
  }

 private:
  std::vector<pollfd> watched() const {
    const bool room = peers_.size() < kMaxConnections && Clock::now() >= accept_paused_until_;
    std::vector<pollfd> fds = {{stop_fd_, POLLIN, 0},
                               {shared_->handled_read.get(), POLLIN, 0},
                               {room ? listener_ : -1, POLLIN, 0}};
    for (const auto& peer : peers_) {
      switch (peer->stage) {
        case Peer::Stage::kReading:
          fds.push_back({peer->fd.get(), POLLIN, 0});
          break;
        case Peer::Stage::kDelivering:  // nothing to do until the event loop reports back
          fds.push_back({-1, 0, 0});
          break;
        case Peer::Stage::kAnswering:
          fds.push_back({peer->fd.get(), POLLOUT, 0});
          break;
      }
    }
    return fds;
  }

  // Until the next deadline, or the end of a pause in accepting.
  int timeout_ms() const {
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    if (accept_paused_until_ > now) next = accept_paused_until_;
    for (const auto& peer : peers_) {
      if (!next || peer->deadline < *next) next = peer->deadline;
    }
    if (!next) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    return int(std::max<int64_t>(left.count(), 0));
  }

  void accept_new() {
    while (peers_.size() < kMaxConnections) {
      UniqueFd connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection.valid()) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          accept_paused_until_ = Clock::now() + kAcceptPause;
        return;
      }
      // Only processes of this user may hand over.
      const auto uid = peer_uid(connection.get());
      if (!uid || *uid != ::geteuid()) continue;
      auto peer = std::make_unique<Peer>();
      peer->number = ++last_number_;
      peer->fd = std::move(connection);
      peer->deadline = Clock::now() + kFrameReadTimeout;
      peers_.push_back(std::move(peer));
    }
  }

  void serve(Peer& peer) {
    if (peer.stage == Peer::Stage::kReading) read_frame(peer);
    if (peer.stage == Peer::Stage::kAnswering) write_answer(peer);
  }

  void read_frame(Peer& peer) {
    char buffer[65536];
    while (peer.reader.state() == HandoverFrameReader::State::kIncomplete) {
      const ssize_t got = ::recv(peer.fd.get(), buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (got <= 0) {
        peer.done = true;  // cut off before the frame was whole
        return;
      }
      // A frame is one message: bytes after it are ignored.
      peer.reader.feed(std::string_view(buffer, size_t(got)));
    }
    if (peer.reader.state() != HandoverFrameReader::State::kComplete) {
      peer.done = true;  // oversized
      return;
    }
    const HandoverMessage& message = peer.reader.message();
    const bool known =
        message.data_id == kHandoverDataId || message.data_id == kHandoverLegacyDataId;
    if (known && !deliver(peer.number, message)) {
      peer.done = true;
      return;
    }
    if (known) {
      peer.stage = Peer::Stage::kDelivering;
      peer.deadline = Clock::now() + kReceiverWaitLimit;
    } else {
      start_answer(peer);
    }
  }

  // Runs the message through the receiver on the event loop, which then
  // reports the connection's number back.
  bool deliver(uint64_t number, HandoverMessage message) {
    if (!shared_->post) return false;
    shared_->post([shared = shared_, number, message = std::move(message)] {
      bool closing;
      {
        std::lock_guard lock(shared->mutex);
        closing = shared->closing;
      }
      if (!closing && shared->receiver) shared->receiver(message);
      // At most kMaxConnections numbers wait in the pipe, far below its size.
      [[maybe_unused]] auto ignored = ::write(shared->handled_write.get(), &number, sizeof number);
    });
    return true;
  }

  void take_handled() {
    uint64_t number;
    while (::read(shared_->handled_read.get(), &number, sizeof number) == sizeof number) {
      for (auto& peer : peers_) {
        if (peer->number == number && peer->stage == Peer::Stage::kDelivering) start_answer(*peer);
      }
    }
  }

  void start_answer(Peer& peer) {
    peer.stage = Peer::Stage::kAnswering;
    peer.unsent = encode_handover_answer();
    peer.deadline = Clock::now() + std::chrono::seconds(1);
    write_answer(peer);
  }

  void write_answer(Peer& peer) {
    while (!peer.unsent.empty()) {
      const ssize_t sent =
          ::send(peer.fd.get(), peer.unsent.data(), peer.unsent.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (sent < 0) break;
      peer.unsent.erase(0, size_t(sent));
    }
    peer.done = true;
  }

  std::shared_ptr<Shared> shared_;
  int listener_;
  int stop_fd_;
  std::vector<std::unique_ptr<Peer>> peers_;
  uint64_t last_number_ = 0;
  Clock::time_point accept_paused_until_{};
};

}  // namespace

util::Result<std::unique_ptr<HandoverEndpoint>> HandoverEndpoint::open(
    const std::filesystem::path& socket_path, HandoverReceiver receiver, MainThreadPoster post) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_path.string();
  if (path.size() >= sizeof address.sun_path) {
    return util::make_error("hand-over socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  std::unique_ptr<HandoverEndpoint> endpoint(new HandoverEndpoint());
  endpoint->socket_path_ = socket_path;
  endpoint->listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!endpoint->listener_.valid()) return util::make_error(os_error_text(errno));
  // A stale socket of an instance that crashed, or an empty folder left in
  // its place.
  if (::unlink(path.c_str()) != 0 && errno == EISDIR) ::rmdir(path.c_str());
  if (::bind(endpoint->listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0 ||
      ::listen(endpoint->listener_.get(), SOMAXCONN) != 0) {
    return util::make_error(os_error_text(errno));
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    endpoint->socket_device_ = info.st_dev;
    endpoint->socket_inode_ = info.st_ino;
  }
  int wake[2];
  int handled[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return util::make_error(os_error_text(error));
  }
  endpoint->wake_read_ = UniqueFd(wake[0]);
  endpoint->wake_write_ = UniqueFd(wake[1]);
  if (::pipe2(handled, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return util::make_error(os_error_text(error));
  }

  endpoint->shared_ = std::make_shared<Shared>();
  endpoint->shared_->receiver = std::move(receiver);
  endpoint->shared_->post = std::move(post);
  endpoint->shared_->handled_read = UniqueFd(handled[0]);
  endpoint->shared_->handled_write = UniqueFd(handled[1]);
  try {
    endpoint->acceptor_ =
        std::thread([shared = endpoint->shared_, listener = endpoint->listener_.get(),
                     stop = endpoint->wake_read_.get()] { Server(shared, listener, stop).run(); });
  } catch (const std::system_error& error) {
    ::unlink(path.c_str());
    return util::make_error(error.what());
  }
  return endpoint;
}

HandoverEndpoint::~HandoverEndpoint() {
  if (!acceptor_.joinable()) return;  // open() failed before serving
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  const char byte = 0;
  [[maybe_unused]] auto ignored = ::write(wake_write_.get(), &byte, 1);
  acceptor_.join();
  // After the lock was released a new first instance may already have bound
  // the path; its socket is not ours to remove.
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0 && info.st_dev == socket_device_ &&
      info.st_ino == socket_inode_) {
    ::unlink(socket_path_.c_str());
  }
}

}  // namespace platform::linux_impl
