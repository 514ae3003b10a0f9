// Two real processes of the probe program: a first instance that pumps
// messages and records each hand-over, and second launches that hand over.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/common/handover_message.hpp"
#include "platform/windows/wide_text.hpp"
#include "tests/windows/child_process.hpp"
#include "tests/windows/record_file.hpp"

namespace {

using tests::Child;
using tests::ScopedEnv;

// The process id makes the window, class and mutex names differ between concurrent or repeated
// test runs.
std::wstring unique_identifier(const wchar_t* tag) {
  return std::wstring(L"com.lorivex.test.") + tag + L"." + std::to_wstring(GetCurrentProcessId());
}

// Polls every 20 ms for the top-level window whose class and title are built from `id`. Returns
// false once `timeout_ms` has passed; the 64-bit tick count does not wrap.
bool wait_for_window(const std::wstring& id, DWORD timeout_ms) {
  ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < deadline) {
    if (FindWindowW((id + L"-sic").c_str(), (id + L"-siw").c_str()) != nullptr) return true;
    Sleep(20);
  }
  return false;
}

// Each case launches a second instance in `work`. The first must write one record per launch, in
// launch order, each holding that directory and argv, where argv is the probe path followed by the
// case's arguments.
TEST(Handover, SecondLaunchesDeliverDirectoryAndArgumentsToTheFirst) {
  const struct {
    const char* why;
    std::vector<std::wstring> args;
  } cases[] = {
      {"no arguments", {}},
      {"one deep link", {L"lorivex://open/board?id=7&x=%20y"}},
      {"empty argument", {L""}},
      {"empty among others", {L"a", L"", L"b"}},
      {"pipe inside an argument", {L"a|b", L"c|"}},
      {"non-BMP and quotes",
       {L"lorivex://\u5c9a/\U0001F6A2", L"say \"hi\"", L"C:\\dir with space\\"}},
  };

  const std::wstring id = unique_identifier(L"handover");
  const std::wstring dir = tests::make_temp_dir(L"lorivex-handover");
  // The space and non-ASCII name make the working directory cross the wide-to-UTF-8 conversion
  // intact.
  const std::wstring work = dir + L"\\work \u5c9a\u821f";
  CreateDirectoryW(work.c_str(), nullptr);
  const std::wstring out = dir + L"\\received.txt";
  const std::wstring probe = tests::helper_path(L"lorivex_probe.exe");

  ScopedEnv id_env(L"LORIVEX_PROBE_ID", id);
  ScopedEnv out_env(L"LORIVEX_PROBE_OUT", out);
  // The test later expects the first instance to exit by itself, and the count given here is the
  // number of cases, six.
  ScopedEnv expect_env(L"LORIVEX_PROBE_EXPECT", std::to_wstring(std::size(cases)));

  std::unique_ptr<Child> first;
  {
    // The scope limits the "first" role to this child; the variable is reset before any second
    // launch.
    ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"first");
    first = std::make_unique<Child>(probe, std::vector<std::wstring>{});
  }
  ASSERT_TRUE(first->started());
  // Any second instance launched before this window exists would have nothing to hand over to.
  ASSERT_TRUE(wait_for_window(id, 20000));

  ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"second");
  for (const auto& c : cases) {
    // `work` becomes the child's current directory, which each record must carry.
    Child second(probe, c.args, work);
    ASSERT_TRUE(second.wait(20000)) << c.why;
    EXPECT_EQ(second.exit_code(), 0u) << c.why;
  }
  ASSERT_TRUE(first->wait(20000));
  EXPECT_EQ(first->exit_code(), 0u);

  // The file is read only after the first instance has exited.
  auto records = tests::read_records(tests::narrow(out));
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(records[i].working_directory, tests::narrow(work)) << c.why;
    std::vector<std::string> expected{tests::narrow(probe)};
    for (const auto& a : c.args) expected.push_back(tests::narrow(a));
    EXPECT_EQ(records[i].args, expected) << c.why;
  }
}

// The test holds the lock while no window exists. The second instance must search, give up and
// still exit 0, taking at least 0.95 s (40 searches 25 ms apart, less some slack) and under 8 s.
TEST(Handover, GivesUpAfterFortySearchesWhenNoWindowAnswers) {
  const std::wstring id = unique_identifier(L"nowindow");
  // Hold the lock without any hand-over window.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, (id + L"-sim").c_str());
  ASSERT_NE(mutex, nullptr);

  ScopedEnv id_env(L"LORIVEX_PROBE_ID", id);
  ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"second");
  Child second(tests::helper_path(L"lorivex_probe.exe"), {L"lorivex://x"});
  ASSERT_TRUE(second.wait(15000));
  double seconds = second.seconds_since_start();
  EXPECT_EQ(second.exit_code(), 0u);
  EXPECT_GE(seconds, 0.95) << "40 searches 25 ms apart";
  EXPECT_LT(seconds, 8.0);

  // The mutex is released only after the child is done, so it was held for the whole search.
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// The first instance blocks for 12 s. The second must give up after about 10 s, while the first
// still runs; the first still writes one record afterwards.
TEST(Handover, StopsWaitingForABlockedFirstInstanceAfterTenSeconds) {
  const std::wstring id = unique_identifier(L"blocked");
  const std::wstring dir = tests::make_temp_dir(L"lorivex-blocked");
  const std::wstring out = dir + L"\\received.txt";
  const std::wstring probe = tests::helper_path(L"lorivex_probe.exe");
  ScopedEnv id_env(L"LORIVEX_PROBE_ID", id);
  ScopedEnv out_env(L"LORIVEX_PROBE_OUT", out);
  ScopedEnv block(L"LORIVEX_PROBE_BLOCK_MS", L"12000");

  std::unique_ptr<Child> first;
  {
    ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"first");
    first = std::make_unique<Child>(probe, std::vector<std::wstring>{});
  }
  ASSERT_TRUE(wait_for_window(id, 20000));

  ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"second");
  Child second(probe, {L"lorivex://late"});
  ASSERT_TRUE(second.wait(20000));
  double seconds = second.seconds_since_start();
  EXPECT_EQ(second.exit_code(), 0u);
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 15.0);
  // A zero timeout polls without waiting.
  EXPECT_FALSE(first->wait(0)) << "the second gave up while the first was still blocked";

  ASSERT_TRUE(first->wait(20000));
  EXPECT_EQ(tests::read_records(tests::narrow(out)).size(), 1u);
}

}  // namespace
