/*
 * Exercises Runtime's two kinds of work. spawn runs a task on one of the workers counted by the
 * first constructor argument. spawn_blocking runs a step on a separate blocking thread, then
 * passes the step's result, or text describing what it threw, to a continuation on a worker. The
 * tests check that waiting blocking steps occupy no worker and that the second constructor
 * argument caps concurrent blocking threads. They also check that a running step and its captures
 * outlive the runtime, and that the runtime can be destroyed from its own task. ResourceTable's
 * close by id and its clear order are checked at the end.
 */
#include "shell/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "shell/resource_table.hpp"

using hostkit::Runtime;

TEST(Runtime, BlockingStepHandsItsResultToAWorker) {
  Runtime runtime(2);
  std::promise<std::pair<int, std::thread::id>> done;
  std::thread::id blocking_thread;
  runtime.spawn_blocking<int>(
      [&] {
        blocking_thread = std::this_thread::get_id();
        return 42;
      },
      [&](util::Result<int> r) {
        done.set_value({*r, std::this_thread::get_id()});
      });
  auto [value, continuation_thread] = done.get_future().get();
  EXPECT_EQ(value, 42);
  // The continuation's thread differs from the step's, so the result crosses threads before the
  // continuation sees it.
  EXPECT_NE(continuation_thread, blocking_thread);
}

TEST(Runtime, StoppedBlockingStepGivesTheTaskText) {
  Runtime runtime(1);
  std::promise<std::string> with_message, without_message;
  runtime.spawn_blocking<int>(
      []() -> int { throw std::runtime_error("disk gone"); },
      [&](util::Result<int> r) { with_message.set_value(r.error_message()); });
  runtime.spawn_blocking<int>(
      []() -> int { throw 7; },
      [&](util::Result<int> r) { without_message.set_value(r.error_message()); });
  const std::string a = with_message.get_future().get();
  const std::string b = without_message.get_future().get();
  // An exception with a message gives text starting with "task " and containing the quoted
  // message. A thrown int gives text ending in " panicked", with some text before it.
  EXPECT_TRUE(a.rfind("task ", 0) == 0) << a;
  EXPECT_NE(a.find(" panicked with message \"disk gone\""), std::string::npos) << a;
  EXPECT_TRUE(b.size() > 14 && b.substr(b.size() - 9) == " panicked") << b;
}

TEST(Runtime, WaitingBlockingStepsHoldNoWorker) {
  // One worker, many blocking steps waiting on a gate: tasks still run.
  Runtime runtime(1);
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> finished{0};
  constexpr int kWaiting = 20;
  for (int i = 0; i < kWaiting; ++i) {
    // All twenty steps wait on the gate at once, each on its own blocking thread, while the single
    // worker stays free for the spawned task below.
    runtime.spawn_blocking<int>(
        [&] {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return open; });
          return 1;
        },
        [&](util::Result<int>) { ++finished; });
  }
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Shows that each waiting step got a blocking thread of its own rather than queueing behind the
  // others.
  EXPECT_GE(runtime.blocking_threads(), static_cast<unsigned>(kWaiting));
  {
    std::lock_guard lock(m);
    open = true;
  }
  cv.notify_all();
  // Polls up to 500 times at 10 ms each, about five seconds, for every continuation to run after
  // the gate opens.
  for (int i = 0; i < 500 && finished < kWaiting; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished.load(), kWaiting);
}

TEST(Runtime, BlockingPoolRespectsItsCap) {
  // Twelve 20 ms steps against a cap of three blocking threads, with one worker for the
  // continuations.
  Runtime runtime(1, 3);
  std::atomic<int> running{0}, peak{0}, finished{0};
  for (int i = 0; i < 12; ++i) {
    runtime.spawn_blocking<int>(
        [&] {
          const int now = ++running;
          int seen = peak.load();
          // Raises peak to now unless another step already stored a higher value.
          // compare_exchange_weak reloads seen on failure and may fail spuriously, hence the loop.
          while (now > seen && !peak.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          --running;
          return 0;
        },
        [&](util::Result<int>) { ++finished; });
  }
  for (int i = 0; i < 500 && finished < 12; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished.load(), 12);
  EXPECT_LE(peak.load(), 3);
}

// A blocking step still running when the runtime goes: the runtime does not
// wait for it, the step finishes later on its own thread, and what that
// thread touches stays alive until then (the sanitizer builds catch a
// use after free here). Its continuation finds no worker and is dropped.
TEST(Runtime, BlockingStepOutlivesTheRuntime) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
  };
  struct DropSignal {
    explicit DropSignal(std::shared_ptr<std::promise<void>> p) : dropped(std::move(p)) {}
    // Setting the promise in the destructor signals when the continuation, the only remaining
    // owner, has been destroyed.
    ~DropSignal() { dropped->set_value(); }
    std::shared_ptr<std::promise<void>> dropped;
  };
  auto gate = std::make_shared<Gate>();
  auto started = std::make_shared<std::promise<void>>();
  auto dropped = std::make_shared<std::promise<void>>();
  auto continued = std::make_shared<std::atomic<bool>>(false);
  auto drop_signal = std::make_shared<DropSignal>(dropped);
  {
    Runtime runtime(1);
    runtime.spawn_blocking<int>(
        [gate, started] {
          started->set_value();
          std::unique_lock lock(gate->m);
          gate->cv.wait(lock, [&] { return gate->open; });
          return 1;
        },
        [continued, drop_signal = std::move(drop_signal)](util::Result<int>) {
          *continued = true;
        });
    // Waiting on started guarantees the step is already blocked on the gate when the runtime is
    // destroyed at the end of this block.
    started->get_future().wait();
  }
  {
    std::lock_guard lock(gate->m);
    gate->open = true;
  }
  gate->cv.notify_all();
  EXPECT_EQ(dropped->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The continuation was destroyed without running.
  EXPECT_FALSE(*continued);
}

namespace {
// Appends its id to the shared log when destroyed, so the table test can observe the release
// order.
struct Tracked : hostkit::Resource {
  explicit Tracked(std::vector<int>& log, int id) : log(log), id(id) {}
  ~Tracked() override { log.push_back(id); }
  std::vector<int>& log;
  int id;
};
}  // namespace

TEST(Runtime, EndsWhenItsLastOwnerLetsGoInOneOfItsOwnTasks) {
  auto runtime = std::make_shared<hostkit::Runtime>(2);
  std::promise<void> let_go;
  std::shared_future<void> owner_gone = let_go.get_future().share();
  std::promise<void> ended;
  hostkit::Runtime* raw = runtime.get();
  // After runtime.reset() below, keep is the last owner, so keep.reset() destroys the Runtime on
  // one of its own workers.
  raw->spawn([keep = runtime, owner_gone, &ended]() mutable {
    owner_gone.wait();
    keep.reset();  // the last owner: the runtime ends on its own worker
    ended.set_value();
  });
  runtime.reset();
  let_go.set_value();
  EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(ResourceTable, ClosesByIdAndClearsNewestFirst) {
  std::vector<int> released;
  hostkit::ResourceTable table;
  const auto a = table.add(std::make_shared<Tracked>(released, 1));
  const auto b = table.add(std::make_shared<Tracked>(released, 2));
  table.add(std::make_shared<Tracked>(released, 3));
  // close releases by id and returns false for an id already closed. clear releases the rest
  // newest first, 3 and then 1.
  EXPECT_NE(a, b);
  EXPECT_TRUE(table.get_as<Tracked>(b));
  EXPECT_TRUE(table.close(b));
  EXPECT_FALSE(table.close(b));
  EXPECT_EQ(released, std::vector<int>{2});
  table.clear();
  EXPECT_EQ(released, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(table.size(), 0u);
}
