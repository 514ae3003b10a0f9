#include "tests/support/loopback_page_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The path of "GET /path HTTP/1.1", or "" when the head is not one.
std::string request_path(const std::string& head) {
  // For "GET /a.html HTTP/1.1", start is 3 and end is 11, so substr(4, 7) gives "/a.html". Without
  // a second space, the path runs to the end of the head.
  const size_t start = head.find(' ');
  if (start == std::string::npos) return {};
  const size_t end = head.find(' ', start + 1);
  return head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Any status other than 200 or 204 gets the text "Not Found", while the number sent stays as
// given.
std::string status_text(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    default:
      return "Not Found";
  }
}

}  // namespace

LoopbackPageServer::LoopbackPageServer(std::function<PageReply(const std::string&)> serve)
    : serve_(std::move(serve)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zero-initialised sin_port of 0 lets the kernel pick a free port, which getsockname reads
  // back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // If bind or listen fails, no thread starts and `port_` stays 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 16) != 0)
    return;
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

LoopbackPageServer::~LoopbackPageServer() {
  stop_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  if (thread_.joinable()) thread_.join();
}

void LoopbackPageServer::run() {
  while (!stop_) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // Fails once the destructor has shut down and closed `fd_`, which ends the thread.
    if (client < 0) return;
    // The request head: enough of it for the request line.
    std::string head;
    char buffer[8192];
    // Reads until the first CRLF or 64 KiB, and ignores the rest. A client that closes at once
    // yields an empty head and so the path "".
    while (head.find("\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    const PageReply reply = serve_(request_path(head));
    const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                             status_text(reply.status) + "\r\nContent-Type: " + reply.content_type +
                             "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
                             reply.body;
    (void)::send(client, text.data(), text.size(), MSG_NOSIGNAL);
    ::close(client);
  }
}

}  // namespace testing_support
