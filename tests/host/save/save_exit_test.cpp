// The shell's clean-up before exit waits for a save being written, and a save
// whose write would begin after it writes nothing. A program of its own: the
// exit ends the process's saves for good.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "host/src/save_file.hpp"
#include "host/src/save_writes.hpp"
#include "tests/host/save/save_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using namespace save_test;

TEST(SaveAtExit, TheExitWaitsForTheWriteUnderWayAndLaterSavesWriteNothing) {
  hostkit::AppHandle app = make_app();
  host::finish_saves_at_exit(app);
  ScratchFolder folder;
  // A pipe as the chosen file: its reader decides when the write may end.
  const auto pipe_path = folder / "to-printer";
  ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
  const int reader = ::open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  DialogStandIn dialog([&](const hostkit::SaveDialogRequest&) { return path_choice(pipe_path); });
  const std::string content(1 << 20, 'p');  // far more than the pipe holds

  PendingSave pending = make_save_request({bytes_of(content)});
  host::start_lx_save_file(app, std::move(pending.request));
  pollfd writing{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&writing, 1, 60'000), 1) << "the save never began writing";

  auto exited = std::async(std::launch::async, [&] { app.cleanup_before_exit(); });
  while (host::save_writes().begin()) std::this_thread::yield();  // the exit has begun
  EXPECT_EQ(exited.wait_for(0s), std::future_status::timeout) << "the exit did not wait";

  ::fcntl(reader, F_SETFL, 0);
  std::string received;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  ::close(reader);
  exited.get();
  EXPECT_EQ(received.size(), content.size());
  EXPECT_EQ(received, content);
  ASSERT_EQ(pending.answer.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(pending.answer.get().value, true);

  const auto late_target = folder / "late.csv";
  DialogStandIn late_dialog(
      [&](const hostkit::SaveDialogRequest&) { return path_choice(late_target); });
  const PageAnswer late = save(app, make_save_request({bytes_of("late")}));
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.value, host::kProgramEndingText);
  EXPECT_FALSE(std::filesystem::exists(late_target));
}

}  // namespace
