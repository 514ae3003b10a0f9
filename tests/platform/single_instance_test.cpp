// The first instance and the hand-over of later launches, with real probe
// processes talking over the real socket.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/linux/handover_frame.hpp"
#include "tests/platform/probe_home.hpp"
#include "util/utf8.hpp"

namespace {

using namespace test_support;
using platform::linux_impl::encode_handover_frame;

constexpr char kIdentifier[] = "com.example.lorivex";

struct Received {
  uint32_t id;
  std::string dir;
  std::vector<std::string> args;
};

class SingleInstance : public ::testing::Test {
 protected:
  ProbeHome home;
  std::filesystem::path record = home.root.path() / "record.jsonl";
  std::filesystem::path socket_path = home.runtime / (std::string(kIdentifier) + "-sic");
  std::filesystem::path lock_path = home.runtime / (std::string(kIdentifier) + "-sim");

  ChildOptions probe_options(const std::string& ready, int delay_ms = 0) const {
    return home.options({{"LORIVEX_PROBE_ID", kIdentifier},
                         {"LORIVEX_PROBE_RECORD", record.string()},
                         {"LORIVEX_PROBE_READY", ready},
                         {"LORIVEX_PROBE_DELAY_MS", std::to_string(delay_ms)}});
  }

  // Starts a first instance and waits until it serves.
  std::unique_ptr<Child> start_first(int delay_ms = 0) {
    const auto ready = home.root.path() / ("ready-" + std::to_string(++starts_));
    auto child = std::make_unique<Child>(kProbe, std::vector<std::string>{},
                                         probe_options(ready.string(), delay_ms));
    EXPECT_TRUE(wait_for_file(ready));
    EXPECT_EQ(read_file(ready), "first");
    return child;
  }

  ChildExit launch_second(const std::vector<std::string>& args,
                          const std::filesystem::path& cwd = {}) {
    auto options = probe_options((home.root.path() / "ready-second").string());
    options.cwd = cwd;
    return run(kProbe, args, options);
  }

  std::vector<Received> received() const {
    std::vector<Received> messages;
    std::istringstream lines(read_file(record));
    for (std::string line; std::getline(lines, line);) {
      const auto json = nlohmann::json::parse(line);
      messages.push_back({json["id"], json["dir"], json["args"]});
    }
    return messages;
  }

  void stop(Child& first) {
    first.signal(SIGTERM);
    const auto ended = first.wait();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, 0);
  }

 private:
  int starts_ = 0;
};

// A connected raw client of the first instance's socket.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket_path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{10, 0};  // a safety net; the endpoint's own limit is shorter
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything until the endpoint closes the connection (or 10 s pass).
  std::string read_to_end() {
    std::string all;
    char buffer[64];
    for (ssize_t got; (got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, got);
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

const std::string kAnswer("\x01\x00\x00\x00", 4);

TEST_F(SingleInstance, SecondLaunchHandsOverDirectoryAndArgumentsAndEndsWithZero) {
  // The receiver sleeps, so a sender that ended before it returned would
  // find its message missing from the record.
  auto first = start_first(/*delay_ms=*/150);
  const auto cwd = home.root.path() / "some dir";
  std::filesystem::create_directories(cwd);
  const std::vector<std::vector<std::string>> cases = {
      {}, {"LORIVEX:Open"}, {""}, {"a|b", "lorivex://x?y=1|2"}, {"bad \xFF\xFE utf-8 \xC3", "tail"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto ended = launch_second(cases[i], cwd);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 0);
    const auto messages = received();
    ASSERT_EQ(messages.size(), i + 1);
    EXPECT_EQ(messages.back().id, 1543u);
    EXPECT_EQ(messages.back().dir, cwd.string());
    std::vector<std::string> expected{kProbe.string()};
    for (const auto& arg : cases[i]) expected.push_back(util::utf8_repair(arg));
    EXPECT_EQ(messages.back().args, expected);
  }
  EXPECT_EQ(read_file(home.root.path() / "ready-second"), "second");
  stop(*first);
}

TEST_F(SingleInstance, RawClientsGetAnsweredAndOnlyKnownDataIdsReachTheReceiver) {
  auto first = start_first();
  struct Case {
    uint32_t id;
    std::string payload;
    bool delivered;
    std::string dir;
    std::vector<std::string> args;
  } cases[] = {
      {1542, std::string("/w|a|b\0ignored|c", 16), true, "/w", {"a", "b"}},
      {1542, "/only-dir", true, "/only-dir", {}},
      {1543, std::string("/w\0x\0", 5), true, "/w", {"x", ""}},
      {1543, "", true, "", {}},
      {7, "whatever", false, "", {}},
      {0xFFFFFFFF, "", false, "", {}},
  };
  size_t delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RawClient client(socket_path);
    ASSERT_TRUE(client.connected());
    client.send(encode_handover_frame({c.id, c.payload}));
    EXPECT_EQ(client.read_to_end(), kAnswer);
    const auto messages = received();
    if (c.delivered) ++delivered;
    ASSERT_EQ(messages.size(), delivered);
    if (c.delivered) {
      EXPECT_EQ(messages.back().id, c.id);
      EXPECT_EQ(messages.back().dir, c.dir);
      EXPECT_EQ(messages.back().args, c.args);
    }
  }
  stop(*first);
}

TEST_F(SingleInstance, StalledPeersAreDroppedAndDoNotBlockLaterHandOvers) {
  auto first = start_first();
  RawClient silent(socket_path);
  RawClient half_header(socket_path);
  RawClient half_payload(socket_path);
  ASSERT_TRUE(silent.connected() && half_header.connected() && half_payload.connected());
  half_header.send(std::string("\x07\x06", 2));
  half_payload.send(encode_handover_frame({1543, "/dir-arg-that-never-ends"}).substr(0, 12));

  // While they stall, a real launch gets through.
  const auto ended = launch_second({"lorivex:after-stall"});
  EXPECT_EQ(ended.code, 0);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].args.back(), "lorivex:after-stall");

  // Each stalled peer is cut off without an answer.
  EXPECT_EQ(silent.read_to_end(), "");
  EXPECT_EQ(half_header.read_to_end(), "");
  EXPECT_EQ(half_payload.read_to_end(), "");
  EXPECT_EQ(received().size(), 1u);
  stop(*first);
}

TEST_F(SingleInstance, FramesAboveTheSizeLimitAreRefusedUnread) {
  using platform::linux_impl::kMaxHandoverPayloadSize;
  auto first = start_first();
  {
    RawClient too_big(socket_path);
    std::string header = encode_handover_frame({1543, ""});
    const uint32_t size = kMaxHandoverPayloadSize + 1;
    std::memcpy(header.data() + 4, &size, 4);  // little-endian host
    too_big.send(header);
    EXPECT_EQ(too_big.read_to_end(), "");
  }
  {
    RawClient largest(socket_path);
    std::string payload = "/big";
    payload += '\0';
    payload += std::string(kMaxHandoverPayloadSize - payload.size(), 'x');
    largest.send(encode_handover_frame({1543, payload}));
    EXPECT_EQ(largest.read_to_end(), kAnswer);
  }
  const auto messages = received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].args.at(0).size(), kMaxHandoverPayloadSize - 5);
  // Still serving.
  EXPECT_EQ(launch_second({"again"}).code, 0);
  EXPECT_EQ(received().size(), 2u);
  stop(*first);
}

TEST_F(SingleInstance, SenderStopsWaitingForABlockedFirstInstanceAfterTenSeconds) {
  // The first instance's loop is busy far longer than the sender waits.
  auto first = start_first(/*delay_ms=*/12000);
  const auto started = std::chrono::steady_clock::now();
  const auto ended = launch_second({"lorivex:patient"});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_GE(took, std::chrono::milliseconds(10000));
  EXPECT_FALSE(std::filesystem::exists(record)) << "the receiver is still running";
  stop(*first);  // after the receiver returns
  ASSERT_EQ(received().size(), 1u) << "the message still arrives";
  EXPECT_EQ(received()[0].args.back(), "lorivex:patient");
}

TEST_F(SingleInstance, LockHeldWithoutEndpointMakesTheSecondGiveUpAfterItsTries) {
  // Someone holds the lock but serves nothing: the launch stays a second
  // instance, tries for about a second and ends quietly with 0.
  const int held = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto ended = launch_second({"lorivex:lost"});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(read_file(home.root.path() / "ready-second"), "second");
  EXPECT_GE(took, std::chrono::milliseconds(40 * 25));
  EXPECT_FALSE(std::filesystem::exists(socket_path));
  EXPECT_FALSE(std::filesystem::exists(record));
  ::close(held);
}

TEST_F(SingleInstance, EndingTheFirstReleasesLockAndSocketForTheNextFirst) {
  auto first = start_first();
  ASSERT_TRUE(std::filesystem::exists(socket_path));
  stop(*first);
  EXPECT_FALSE(std::filesystem::exists(socket_path));

  auto next = start_first();  // expects "first"
  EXPECT_EQ(launch_second({"to-the-next"}).code, 0);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].args.back(), "to-the-next");
  stop(*next);
}

TEST_F(SingleInstance, KilledFirstLeavesAStaleSocketThatTheNextFirstReplaces) {
  auto first = start_first();
  first->signal(SIGKILL);
  first->wait();
  ASSERT_TRUE(std::filesystem::exists(socket_path));  // left behind
  auto next = start_first();
  EXPECT_EQ(launch_second({"x"}).code, 0);
  EXPECT_EQ(received().size(), 1u);
  stop(*next);
}

TEST_F(SingleInstance, FirstInstanceWhoseSocketCannotBeBoundStillRunsAndEndsCleanly) {
  std::filesystem::create_directories(socket_path);  // a folder blocks the name
  auto first = start_first();
  const auto ended = launch_second({"nowhere"});
  EXPECT_EQ(read_file(home.root.path() / "ready-second"), "second");
  EXPECT_EQ(ended.code, 0);
  EXPECT_FALSE(std::filesystem::exists(record));
  stop(*first);
}

TEST_F(SingleInstance, RuntimeFolderOpenToOthersIsNotUsed) {
  // A runtime folder others can enter is passed over for a private one
  // under the temporary folder.
  ::chmod(home.runtime.c_str(), 0777);
  auto first = start_first();
  EXPECT_FALSE(std::filesystem::exists(socket_path));
  const auto fallback = home.tmp / ("lorivex-" + std::to_string(::geteuid()));
  struct stat info {};
  ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(fallback / (std::string(kIdentifier) + "-sic")));
  EXPECT_EQ(launch_second({"via-fallback"}).code, 0);
  EXPECT_EQ(received().size(), 1u);
  stop(*first);
}

}  // namespace
