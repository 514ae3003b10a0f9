#include "platform/linux/handover_endpoint.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <system_error>

#include "platform/linux/handover_frame.hpp"
#include "platform/linux/os_error.hpp"
#include "platform/linux/socket_io.hpp"

namespace platform::linux_impl {

struct HandoverEndpoint::Shared {
  HandoverReceiver receiver;
  MainThreadPoster post;
  int wake_fd = -1;  // readable once the endpoint closes

  std::mutex mutex;
  std::condition_variable changed;
  bool closing = false;
};

namespace {

using Shared = HandoverEndpoint::Shared;

std::optional<HandoverMessage> read_frame(int fd, int wake_fd) {
  const auto deadline = Clock::now() + kFrameReadTimeout;
  HandoverFrameReader reader;
  std::string chunk;
  while (reader.state() == HandoverFrameReader::State::kIncomplete) {
    chunk.clear();
    if (read_some(fd, chunk, 65536, deadline, wake_fd) != IoResult::kOk) return std::nullopt;
    // A frame is one message: bytes after it are ignored.
    reader.feed(chunk);
  }
  if (reader.state() != HandoverFrameReader::State::kComplete) return std::nullopt;
  return reader.message();
}

// Runs `message` through the receiver on the event loop and waits until it
// has returned. False when the endpoint closed or the loop never ran it.
bool deliver(const std::shared_ptr<Shared>& shared, HandoverMessage message) {
  if (!shared->post) return false;
  auto done = std::make_shared<bool>(false);
  shared->post([shared, done, message = std::move(message)] {
    bool closing;
    {
      std::lock_guard lock(shared->mutex);
      closing = shared->closing;
    }
    if (!closing && shared->receiver) shared->receiver(message);
    {
      std::lock_guard lock(shared->mutex);
      *done = true;
    }
    shared->changed.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  shared->changed.wait_for(lock, kReceiverWaitLimit, [&] { return *done || shared->closing; });
  return *done;
}

void serve_connection(const std::shared_ptr<Shared>& shared, UniqueFd connection) {
  // Only processes of this user may hand over.
  const auto uid = peer_uid(connection.get());
  if (!uid || *uid != ::geteuid()) return;
  auto message = read_frame(connection.get(), shared->wake_fd);
  if (!message) return;  // silent, partial, oversized or cut off
  const bool known =
      message->data_id == kHandoverDataId || message->data_id == kHandoverLegacyDataId;
  if (known && !deliver(shared, std::move(*message))) return;
  write_all(connection.get(), encode_handover_answer(), Clock::now() + std::chrono::seconds(1),
            shared->wake_fd);
}

struct Connection {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

void reap_finished(std::list<Connection>& connections) {
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void accept_loop(std::shared_ptr<Shared> shared, int listener) {
  std::list<Connection> connections;
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {shared->wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) {
      // Out of descriptors: the pending connection stays readable, so pause
      // instead of spinning.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    reap_finished(connections);
    if (connections.size() >= kMaxConnections) continue;  // closed unread
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
      std::thread thread([shared, finished, connection = std::move(connection)]() mutable {
        serve_connection(shared, std::move(connection));
        finished->store(true);
      });
      connections.push_back({std::move(thread), finished});
    } catch (const std::system_error&) {
      // No thread to spare: the connection is dropped with the lambda.
    }
  }
  for (auto& connection : connections) connection.thread.join();
}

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
  ::unlink(path.c_str());  // a stale socket of an instance that crashed
  if (::bind(endpoint->listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0 ||
      ::listen(endpoint->listener_.get(), 64) != 0) {
    return util::make_error(os_error_text(errno));
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    endpoint->socket_device_ = info.st_dev;
    endpoint->socket_inode_ = info.st_ino;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return util::make_error(os_error_text(error));
  }
  endpoint->wake_read_ = UniqueFd(wake[0]);
  endpoint->wake_write_ = UniqueFd(wake[1]);

  endpoint->shared_ = std::make_shared<Shared>();
  endpoint->shared_->receiver = std::move(receiver);
  endpoint->shared_->post = std::move(post);
  endpoint->shared_->wake_fd = endpoint->wake_read_.get();
  try {
    endpoint->acceptor_ = std::thread(accept_loop, endpoint->shared_, endpoint->listener_.get());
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
  shared_->changed.notify_all();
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
