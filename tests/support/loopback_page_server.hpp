#pragma once
// A plain HTTP server on 127.0.0.1 for pages of another origin: it answers
// each GET with what the test's handler gives for the path.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

struct PageReply {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
};

class LoopbackPageServer {
 public:
  // `serve` runs on the server's thread, one request at a time.
  explicit LoopbackPageServer(std::function<PageReply(const std::string& path)> serve);
  ~LoopbackPageServer();
  LoopbackPageServer(const LoopbackPageServer&) = delete;
  LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void run();
  std::function<PageReply(const std::string&)> serve_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
