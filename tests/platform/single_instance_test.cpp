// The first instance and the hand-over of later launches, with real probe
// processes talking over the real socket.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "platform/linux/handover_endpoint.hpp"
#include "platform/linux/handover_frame.hpp"
#include "tests/platform/probe_home.hpp"
#include "util/utf8.hpp"

namespace {

using namespace test_support;
using platform::linux_impl::encode_handover_frame;
using test_files::read_file;
using test_files::write_file;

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
  // Both instance files sit in the runtime folder, named after the identifier: "-sic" for the
  // socket and "-sim" for the lock.
  std::filesystem::path socket_path = home.runtime / (std::string(kIdentifier) + "-sic");
  std::filesystem::path lock_path = home.runtime / (std::string(kIdentifier) + "-sim");

  // `ready` is where the probe writes "first" or "second" once it has taken a role. delay_ms makes
  // its receiver sleep before returning.
  ChildOptions probe_options(const std::string& ready, int delay_ms = 0) const {
    return home.options({{"LORIVEX_PROBE_ID", kIdentifier},
                         {"LORIVEX_PROBE_RECORD", record.string()},
                         {"LORIVEX_PROBE_READY", ready},
                         {"LORIVEX_PROBE_DELAY_MS", std::to_string(delay_ms)}});
  }

  // Starts a first instance and waits until it serves.
  std::unique_ptr<Child> start_first(int delay_ms = 0) {
    // Each start gets a fresh ready file, so a later first instance in the same test never reads
    // an earlier one's file.
    const auto ready = home.root.path() / ("ready-" + std::to_string(++starts_));
    auto child = std::make_unique<Child>(kProbe, std::vector<std::string>{},
                                         probe_options(ready.string(), delay_ms));
    EXPECT_TRUE(wait_for_file(ready));
    EXPECT_EQ(read_file(ready), "first");
    return child;
  }

  ChildExit launch_second(const std::vector<std::string>& args,
                          const std::filesystem::path& cwd = {}) {
    // All second launches share one ready file, which tests read to confirm the launch took the
    // second role.
    auto options = probe_options((home.root.path() / "ready-second").string());
    options.cwd = cwd;
    return run(kProbe, args, options);
  }

  std::vector<Received> received() const {
    std::vector<Received> messages;
    // The record holds one JSON object per line, one line per message the first instance received.
    std::istringstream lines(read_file(record));
    for (std::string line; std::getline(lines, line);) {
      const auto json = nlohmann::json::parse(line);
      messages.push_back({json["id"], json["dir"], json["args"]});
    }
    return messages;
  }

  void stop(Child& first) {
    // SIGTERM is the clean end, and the test expects exit code 0 after it.
    first.signal(SIGTERM);
    // Generous: under the thread sanitizer on a busy machine the exit work
    // (closing the endpoint, releasing the lock) is slow, never lost.
    const auto ended = first.wait(std::chrono::seconds(90));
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
    // A failed connect is only recorded; each test asserts connected() before sending.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{10, 0};  // a safety net; the endpoint's own limit is shorter
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test process. The result
  // of send is not checked.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything until the endpoint closes the connection (or 10 s pass).
  std::string read_to_end() {
    std::string all;
    char buffer[64];
    // The loop ends on 0 when the endpoint closes the connection, or on -1 once the receive
    // timeout passes, and returns whatever had arrived.
    for (ssize_t got; (got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, got);
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// These are the four bytes the endpoint sends back after taking a frame. A peer that gets nothing
// was dropped.
const std::string kAnswer("\x01\x00\x00\x00", 4);

TEST_F(SingleInstance, SecondLaunchHandsOverDirectoryAndArgumentsAndEndsWithZero) {
  // The receiver sleeps, so a sender that ended before it returned would
  // find its message missing from the record.
  auto first = start_first(/*delay_ms=*/150);
  const auto cwd = home.root.path() / "some dir";
  std::filesystem::create_directories(cwd);
  // The cases cover no arguments, an empty argument, '|' inside arguments and invalid UTF-8. The
  // expected list starts with the probe's own path, and each argument goes through
  // util::utf8_repair.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"LORIVEX:Open"}, {""}, {"a|b", "lorivex://x?y=1|2"}, {"bad \xFF\xFE utf-8 \xC3", "tail"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Each launch runs from cwd, and its message must be in the record as soon as it ends, despite
    // the receiver's 150 ms sleep.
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
  // The expectations split the payload two ways. With 1542, '|' separates the directory from the
  // arguments and a NUL ends the payload. With 1543, NULs separate them, so "/w\0x\0" gives dir
  // "/w" and args "x" and "". Other ids are answered but never recorded.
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
    // Every frame gets kAnswer, whether or not its id is one the receiver takes.
    EXPECT_EQ(client.read_to_end(), kAnswer);
    const auto messages = received();
    if (c.delivered) ++delivered;
    // delivered counts only the cases expected to reach the record, so the record may grow by at
    // most one per case.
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
  // Two header bytes, and a frame cut after 12 bytes: both peers stop part-way and then wait.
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
    // Bytes 4 to 7 carry the payload size. Setting it one past the limit must get the connection
    // closed with no answer, before any payload is read.
    std::memcpy(header.data() + 4, &size, 4);  // little-endian host
    too_big.send(header);
    EXPECT_EQ(too_big.read_to_end(), "");
  }
  {
    RawClient largest(socket_path);
    std::string payload = "/big";
    payload += '\0';
    // "/big" plus its NUL is 5 bytes, so the filler makes the payload exactly
    // kMaxHandoverPayloadSize long, the largest accepted. The recorded argument is then
    // kMaxHandoverPayloadSize - 5 bytes of 'x'.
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
  // The launch is timed, so the test can require that it waited at least ten seconds before ending
  // with 0. The record is still absent then, because the receiver's 12-second sleep has not yet
  // ended.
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
  // The test holds the lock itself and serves nothing, so the launch cannot become first and finds
  // no socket.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto ended = launch_second({"lorivex:lost"});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(read_file(home.root.path() / "ready-second"), "second");
  // The lower bound is 40 × 25 = 1000 ms, matching the "about a second" of trying.
  EXPECT_GE(took, std::chrono::milliseconds(40 * 25));
  // The giving-up launch creates neither the socket nor the record.
  EXPECT_FALSE(std::filesystem::exists(socket_path));
  EXPECT_FALSE(std::filesystem::exists(record));
  ::close(held);
}

TEST_F(SingleInstance, EndingTheFirstReleasesLockAndSocketForTheNextFirst) {
  auto first = start_first();
  ASSERT_TRUE(std::filesystem::exists(socket_path));
  stop(*first);
  // A clean stop removes the socket file, so the next start finds the name free.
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
  // SIGKILL skips any clean-up, so the socket file stays behind. The next start must still become
  // first and serve.
  ASSERT_TRUE(std::filesystem::exists(socket_path));  // left behind
  auto next = start_first();
  EXPECT_EQ(launch_second({"x"}).code, 0);
  EXPECT_EQ(received().size(), 1u);
  stop(*next);
}

TEST_F(SingleInstance, FirstInstanceWhoseSocketCannotBeBoundStillRunsAndEndsCleanly) {
  // A non-empty folder sits at the socket's name, so no socket can be bound there. The first
  // instance still runs, the launch hands nothing over and ends with 0, and the folder is left as
  // it was.
  std::filesystem::create_directories(socket_path / "kept");  // a folder blocks the name
  auto first = start_first();
  const auto ended = launch_second({"nowhere"});
  EXPECT_EQ(read_file(home.root.path() / "ready-second"), "second");
  EXPECT_EQ(ended.code, 0);
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_TRUE(std::filesystem::is_directory(socket_path / "kept"));
  stop(*first);
}

// Leftovers at the lock's or the socket's name in the private folder do not
// switch the single instance off, and a link there is never followed.
TEST_F(SingleInstance, LeftoversAtTheLockAndSocketNamesAreClearedAndLinksNotFollowed) {
  const auto elsewhere = home.root.path() / "elsewhere.txt";
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"link at the lock", [&] { std::filesystem::create_symlink(elsewhere, lock_path); }},
      {"dangling link at the lock",
       [&] { std::filesystem::create_symlink(home.root.path() / "absent", lock_path); }},
      {"folder at the lock", [&] { std::filesystem::create_directory(lock_path); }},
      {"pipe at the lock", [&] { ASSERT_EQ(::mkfifo(lock_path.c_str(), 0600), 0); }},
      {"folder at the socket", [&] { std::filesystem::create_directory(socket_path); }},
      {"link at the socket", [&] { std::filesystem::create_symlink(elsewhere, socket_path); }},
  };
  size_t delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // elsewhere.txt is rewritten each round, so the later check catches any write through a link.
    // The lock's name is cleared first, so each case plants on an empty name.
    write_file(elsewhere, "keep");
    std::filesystem::remove(lock_path);
    c.plant();
    auto first = start_first();
    EXPECT_EQ(launch_second({c.what}).code, 0);
    ASSERT_EQ(received().size(), ++delivered);
    EXPECT_EQ(received().back().args.back(), c.what);
    // symlink_status looks at the name itself, so a link still in place fails this check even if
    // it points at a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock_path)));
    EXPECT_EQ(read_file(elsewhere), "keep");
    // Following the dangling link when creating the lock would have made this file.
    EXPECT_FALSE(std::filesystem::exists(home.root.path() / "absent"));
    stop(*first);
  }
}

// Without a private runtime folder the instance files live in the program's
// cache folder, which is the user's own, closed to others.
TEST_F(SingleInstance, WithoutAPrivateRuntimeFolderTheCacheFolderServes) {
  const auto fallback = home.cache / kIdentifier;
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> unset;
  } cases[] = {
      {"runtime folder open to others", [&] { ::chmod(home.runtime.c_str(), 0777); }, {}},
      {"no runtime folder", [] {}, {"XDG_RUNTIME_DIR"}},
  };
  size_t delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one home, so the runtime folder stays 0777 in the second case, where
    // XDG_RUNTIME_DIR is unset anyway.
    c.arrange();
    auto options = probe_options((home.root.path() / c.what).string());
    options.unset_env = c.unset;
    // The variable is dropped from the child's settings and put back only when the case keeps it.
    // Otherwise the value from probe_options would override unset_env.
    options.env.erase("XDG_RUNTIME_DIR");
    if (c.unset.empty()) options.env["XDG_RUNTIME_DIR"] = home.runtime.string();
    Child first(kProbe, {}, options);
    ASSERT_TRUE(wait_for_file(home.root.path() / c.what));
    EXPECT_EQ(read_file(home.root.path() / c.what), "first");
    // Once the runtime folder is refused, nothing appears at its socket name. The fallback folder
    // under the cache must be 0700 and hold the socket.
    EXPECT_FALSE(std::filesystem::exists(socket_path));
    struct stat info {};
    ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(fallback / (std::string(kIdentifier) + "-sic")));
    // The second launch gets the same environment, so it looks in the same fallback folder.
    auto second = probe_options((home.root.path() / "ready-second").string());
    second.unset_env = c.unset;
    second.env.erase("XDG_RUNTIME_DIR");
    if (c.unset.empty()) second.env["XDG_RUNTIME_DIR"] = home.runtime.string();
    EXPECT_EQ(run(kProbe, {c.what}, second).code, 0);
    ASSERT_EQ(received().size(), ++delivered);
    stop(first);
  }
}

TEST_F(SingleInstance, ACacheFolderOfAnotherUserIsNotUsed) {
  // Giving a folder to another id needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  ::chmod(home.runtime.c_str(), 0777);  // so that the cache folder is the one to use
  const auto foreign = home.cache / kIdentifier;
  std::filesystem::create_directories(foreign);
  // The folder goes to id 2000 and is opened to all, so the running root user neither owns it nor
  // holds it privately.
  ASSERT_EQ(::chown(foreign.c_str(), 2000, 2000), 0);
  ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
  auto options = probe_options((home.root.path() / "ready").string());
  options.stderr_file = home.root.path() / "stderr.txt";
  Child first(kProbe, {}, options);
  ASSERT_TRUE(wait_for_file(home.root.path() / "ready"));
  EXPECT_EQ(read_file(home.root.path() / "ready"), "first");
  // The probe still becomes first, but it names the folder on stderr and puts nothing in it.
  EXPECT_NE(read_file(home.root.path() / "stderr.txt")
                .find(foreign.string() + " belongs to another user"),
            std::string::npos)
      << read_file(home.root.path() / "stderr.txt");
  EXPECT_TRUE(std::filesystem::is_empty(foreign));
  stop(first);
}

// Connections that send nothing end on their own time limit, all at once,
// and never keep a real launch out, however many there are.
TEST_F(SingleInstance, IdleConnectionsDoNotKeepARealLaunchOut) {
  using platform::linux_impl::kMaxConnections;
  auto first = start_first();
  std::vector<std::unique_ptr<RawClient>> idle;
  // kMaxConnections + 16 idle connections are all open before the launch, more than the endpoint's
  // connection limit.
  for (size_t i = 0; i < kMaxConnections + 16; ++i) {
    idle.push_back(std::make_unique<RawClient>(socket_path));
    ASSERT_TRUE(idle.back()->connected());
  }
  EXPECT_EQ(launch_second({"lorivex:past-the-idle"}).code, 0);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].args.back(), "lorivex:past-the-idle");
  stop(*first);
}

// Collects the last argument of each message. As a set it drops duplicates, which is why the size
// of received() is checked as well.
std::set<std::string> last_args(const std::vector<Received>& messages) {
  std::set<std::string> args;
  for (const auto& m : messages) args.insert(m.args.back());
  return args;
}

TEST_F(SingleInstance, AHundredFramesSentAtOnceAreAllDelivered) {
  constexpr int kSenders = 100;
  auto first = start_first();

  // Raw frames: all connections open and sent before any answer is read.
  std::vector<std::unique_ptr<RawClient>> clients;
  std::set<std::string> sent;
  for (int i = 0; i < kSenders; ++i) {
    clients.push_back(std::make_unique<RawClient>(socket_path));
    ASSERT_TRUE(clients.back()->connected());
    const std::string arg = "raw-" + std::to_string(i);
    sent.insert(arg);
    // The payload is "/w", a NUL, then the argument, so each frame's last argument is its own
    // unique name.
    clients.back()->send(encode_handover_frame({1543, std::string("/w\0", 3) + arg}));
  }
  // Every frame is sent before any answer is read, so the endpoint faces a hundred open
  // connections at once.
  for (auto& client : clients) EXPECT_EQ(client->read_to_end(), kAnswer);
  EXPECT_EQ(last_args(received()), sent);

  // Real launches, each retrying what the busy first instance turned away.
  std::vector<std::unique_ptr<Child>> launches;
  for (int i = 0; i < kSenders; ++i) {
    const std::string arg = "launch-" + std::to_string(i);
    sent.insert(arg);
    launches.push_back(std::make_unique<Child>(
        kProbe, std::vector<std::string>{arg},
        probe_options((home.root.path() / ("second-" + std::to_string(i))).string())));
  }
  for (auto& launch : launches) {
    const auto ended = launch->wait(std::chrono::seconds(60));  // a hundred start at once
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, 0);
  }
  // The printed figure counts launch messages delivered; it is informational only. The equality
  // below requires every one of them.
  const auto delivered = last_args(received());
  const auto launched =
      std::count_if(delivered.begin(), delivered.end(),
                    [](const std::string& arg) { return arg.starts_with("launch-"); });
  std::printf("frames of launches delivered out of %d sent at once: %zd\n", kSenders, launched);
  EXPECT_EQ(delivered, sent);
  // Exactly 200 records means every frame arrived once and none twice.
  EXPECT_EQ(received().size(), size_t(2 * kSenders));
  stop(*first);
}

// A first instance that closes a connection without answering has not
// delivered its frame: the launch sends it again and is answered then.
TEST_F(SingleInstance, ALaunchSendsAgainWhenItsConnectionEndsUnanswered) {
  // The test takes the lock and binds the socket itself, so the launch acts as a second instance
  // and talks to the thread below.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);

  // A stand-in first instance: turns the first connection away, answers the second.
  std::vector<std::string> frames;
  std::thread stand_in([&] {
    for (int connection = 0; connection < 2; ++connection) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      platform::linux_impl::HandoverFrameReader reader;
      char buffer[4096];
      // The loop reads until the reader holds a whole frame or the peer stops sending, and the
      // payload is kept either way.
      while (reader.state() == platform::linux_impl::HandoverFrameReader::State::kIncomplete) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reader.feed(std::string_view(buffer, size_t(got)));
      }
      frames.push_back(reader.message().payload);
      // Only the second connection gets kAnswer; the first is closed unanswered.
      if (connection == 1) ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  });
  const auto ended = launch_second({"lorivex:again"});
  // Joining before `frames` is read orders the thread's pushes before the checks.
  stand_in.join();
  EXPECT_EQ(ended.code, 0);
  ASSERT_EQ(frames.size(), 2u);
  // The second try must carry exactly the same payload as the first, address included.
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_NE(frames[0].find("lorivex:again"), std::string::npos);
  ::close(listener);
  ::close(lock);
}

}  // namespace
