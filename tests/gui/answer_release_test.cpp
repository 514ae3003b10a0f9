// An answer's body is the program's to let go once the page has it: large
// answers, sent one after the other, must not pile up in the host.

#include <malloc.h>

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

// Bytes the host process has taken from the allocator and not given back,
// mapped blocks included.
size_t allocated_bytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(AnswerRelease, LargeAnswersAreNotKept) {
  // A new document: loading the address already shown would leave the old
  // one answering, and its fetches cut off, for a moment.
  ASSERT_TRUE(navigate_in_page("location.href = 'hostkit://localhost/'"));
  constexpr size_t kAnswerBytes = size_t{4} << 20;
  constexpr int kAnswers = 12;
  const size_t before = allocated_bytes();
  // Raw bytes go out and come back by fetch, the route every asset takes.
  const nlohmann::json sizes = eval(R"(
    const bytes = new Uint8Array()" + std::to_string(kAnswerBytes) +
                                        R"();
    const sizes = [];
    for (let i = 0; i < )" + std::to_string(kAnswers) +
                                        R"(; i++) {
      const echoed = await window.__HOSTKIT_INTERNALS__.invoke('test_echo', bytes);
      sizes.push(echoed.byteLength);
    }
    return sizes;)",
                                    std::chrono::minutes(2));
  ASSERT_TRUE(sizes.is_array()) << sizes.dump();
  for (const auto& size : sizes) EXPECT_EQ(size, kAnswerBytes);
  // Kept answers would hold 48 MiB; the engine may let the last ones go a
  // little after the page saw them.
  const size_t allowance = 3 * kAnswerBytes;
  EXPECT_TRUE(eventually([&] { return allocated_bytes() < before + allowance; }, 20000))
      << "the host still holds " << (allocated_bytes() - before) / (1024 * 1024)
      << " MiB more than before the answers";
}

}  // namespace
}  // namespace gui_test
