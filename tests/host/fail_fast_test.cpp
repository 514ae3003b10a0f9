// The texts and the status of the program's fail-fast roads, met by a probe
// process linked with the program's allocation functions.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/child_process.hpp"

namespace {

using namespace std::chrono_literals;

struct Road {
  const char* mode;
  std::string output;  // everything the probe prints
  int status;          // exit status, or 128 + signal
  bool needs_address_limit;
};

constexpr int kAborted = 128 + SIGABRT;

// The probe's own output: the address sanitizer notes each allocation it
// refuses on the same output, in lines of its own that start with "==".
std::string probe_output(const std::string& output) {
#if defined(__SANITIZE_ADDRESS__)
  std::string own;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    end = end == std::string::npos ? output.size() : end + 1;
    if (output.compare(start, 2, "==") != 0) own.append(output, start, end - start);
    start = end;
  }
  return own;
#else
  return output;
#endif
}

class FailFastRoad : public ::testing::TestWithParam<Road> {};

TEST_P(FailFastRoad, PrintsItsTextAndStops) {
  const Road& road = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's reserved shadow memory defeats an address-space limit.
  if (road.needs_address_limit) GTEST_SKIP() << "address-space limits do not bind under ASan";
#endif
  // Under the address sanitizer its allocator must answer null like malloc.
  testing_support::ChildProcess probe({LORIVEX_FAIL_FAST_PROBE, road.mode},
                                      {{"ASAN_OPTIONS", "allocator_may_return_null=1"}});
  ASSERT_TRUE(probe.wait_for_output(road.output, 60s)) << probe.output();
  EXPECT_EQ(probe.wait(60s), road.status) << probe.output();
  EXPECT_EQ(probe_output(probe.output()), road.output);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FailFastRoad,
    ::testing::Values(
        Road{"allocate_absurd", "memory allocation of 4611686018427387904 bytes failed\n", kAborted,
             false},
        Road{"exhaust_memory", "memory allocation of 1048576 bytes failed\n", kAborted, true},
        Road{"exhaust_on_thread", "memory allocation of 1048576 bytes failed\n", kAborted, true},
        // The non-throwing form still answers null and the program goes on.
        Road{"nothrow_absurd", "null\n", 0, false},
        Road{"spawn_thread", "failed to spawn thread\n", kAborted, true}),
    [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
