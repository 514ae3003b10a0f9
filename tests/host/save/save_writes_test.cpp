// The program's exit and the saves being written: a write under way ends
// before the exit goes on, or is stopped cleanly when it takes too long.

#include "host/src/save_writes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/replace_file.hpp"
#include "tests/host/save/save_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using host::SaveWrites;
using save_test::as_bytes;
using save_test::read_file;
using save_test::ScratchFolder;
using save_test::write_file;

// Waits until `writes` admits no new write, which shows that end() has begun.
void wait_until_ended(SaveWrites& writes) {
  while (writes.begin()) std::this_thread::yield();
}

class ExitDuringASave : public ::testing::Test {
 protected:
  // Starts replacing the target through `writes`; the first write waits
  // until `go_on` says so.
  std::future<util::Status> start_save(std::function<bool()> go_on) {
    started_ = std::make_shared<std::promise<void>>();
    auto started = started_->get_future();
    auto saved = std::async(std::launch::async, [this, go_on = std::move(go_on)] {
      auto ticket = writes.begin();
      if (!ticket) return util::Status(util::make_error("not admitted"));
      bool first = true;
      const platform::WriteSyscall write = [&](int fd, const void* data, size_t size) {
        if (first) {
          first = false;
          started_->set_value();
          while (!go_on()) std::this_thread::yield();
        }
        return writes.write(fd, data, size);
      };
      return platform::replace_file_contents(target, as_bytes(content),
                                             platform::InPlaceWrite::kAllowed, write);
    });
    started.wait();
    return saved;
  }

  SaveWrites writes;
  ScratchFolder folder;
  std::filesystem::path target = folder / "board.png";
  std::string content = std::string(3 << 20, 'n');
  std::shared_ptr<std::promise<void>> started_;
};

TEST_F(ExitDuringASave, AWriteUnderWayIsFinishedBeforeTheExitGoesOn) {
  write_file(target, "old picture");
  std::atomic<bool> release{false};
  auto saved = start_save([&] { return release.load(); });

  auto ended = std::async(std::launch::async, [&] { writes.end(60s, 5s); });
  wait_until_ended(writes);
  EXPECT_EQ(ended.wait_for(0s), std::future_status::timeout) << "end() did not wait";
  release = true;
  ended.get();

  const auto status = saved.get();
  EXPECT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(read_file(target), content);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"board.png"});
}

TEST_F(ExitDuringASave, AWriteThatOutlastsTheWaitIsStoppedAndTheOldFileStays) {
  write_file(target, "old picture");
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(sink, 0);
  // The write goes on once writes are being refused.
  auto saved = start_save([&] { return writes.write(sink, "x", 1) < 0; });

  // No time to finish: the write is told to stop at once.
  writes.end(0s, 60s);
  ::close(sink);

  const auto status = saved.get();
  EXPECT_EQ(status.error_message(), "Operation canceled (os error 125)");
  EXPECT_EQ(read_file(target), "old picture");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"board.png"});
}

TEST(SaveWrites, NoWriteIsAdmittedOnceTheExitHasBegun) {
  SaveWrites writes;
  writes.end(0s, 0s);
  EXPECT_FALSE(writes.begin().has_value());
}

}  // namespace
