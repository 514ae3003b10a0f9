// A page from another origin in "main" gets nothing: the channel key is put
// into every page, so the origin check alone stands between it and the host.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

// Serves one small HTML page on 127.0.0.1 to every request.
class LoopbackPageServer {
 public:
  LoopbackPageServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackPageServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    while (!stop_) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      char buffer[8192];
      (void)::recv(client, buffer, sizeof buffer, 0);
      const std::string page = "<!doctype html><title>Elsewhere</title><p>remote</p>";
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" +
                                page;
      (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(RemoteOrigin, PageFromAnotherOriginIsRefusedEverything) {
  LoopbackPageServer server;
  struct Case {
    std::string command;
    std::string args;
  };
  const Case cases[] = {
      {"plugin:app|version", "{}"},
      {"plugin:window|minimize", "{label: 'main'}"},
      {"plugin:window|toggle_maximize", "{label: 'main'}"},
      {"lx_set_background", "{dark: true, preference: 'dark'}"},
      {"test_record", "{}"},
  };
  const std::string pages[] = {server.origin() + "/",
                               "data:text/html,<!doctype html><title>Elsewhere</title>"};
  auto& window = gui().window();
  for (const auto& page : pages) {
    ASSERT_TRUE(load_page(page)) << page;
    const auto colour = window.background_color();
    const auto theme = window.own_theme();
    const int records = gui().record_calls;
    for (const Case& c : cases) {
      const auto answer = invoke(c.command, c.args);
      EXPECT_EQ(answer["ok"], false) << page << " " << c.command << ": " << answer;
      // The refusal carries no CORS header, so the page may not even read
      // it; when it can, it is the grant check's text.
      if (answer["value"].is_string() &&
          answer["value"].get<std::string>().rfind("thrown:", 0) != 0)
        EXPECT_EQ(answer["value"], "Command " + c.command + " not allowed by ACL");
    }
    EXPECT_EQ(gui().record_calls, records) << page;
    EXPECT_EQ(window.background_color(), colour) << page;
    EXPECT_EQ(window.own_theme(), theme) << page;
    EXPECT_FALSE(window.is_minimized().value()) << page;
    EXPECT_FALSE(window.is_maximized().value()) << page;
  }

  ASSERT_TRUE(load_fixture_page());
  EXPECT_EQ(invoke("plugin:app|version")["ok"], true);
}

}  // namespace
}  // namespace gui_test
