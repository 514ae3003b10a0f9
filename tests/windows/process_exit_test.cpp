// Immediate process ends, seen from outside: exit status, error output, and
// that no exit handler runs.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/windows/child_process.hpp"

namespace {

// A failed allocation takes the same road, with its size in the message.
TEST(ProcessExit, FailFastWritesTheMessageAndEndsWithTheFailFastStatus) {
  // Each case runs the probe in one role and gives the exact text expected on its error output.
  const struct {
    const wchar_t* role;
    const char* message;
  } cases[] = {
      {L"fail_fast", "probe stopped: boom\n"},
      {L"allocate_absurd", "memory allocation of 4611686018427387904 bytes failed\n"},
  };
  for (const auto& c : cases) {
    const std::wstring dir = tests::make_temp_dir(L"lorivex-failfast");
    const std::wstring error_file = dir + L"\\stderr.txt";
    const std::wstring handler_file = dir + L"\\exit-handler-ran";

    // The handle must be inheritable so that the child can receive it as its stderr.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE error_output = CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(error_output, INVALID_HANDLE_VALUE);
    {
      tests::ScopedEnv role(L"LORIVEX_PROBE_ROLE", c.role);
      tests::ScopedEnv out(L"LORIVEX_PROBE_OUT", handler_file);
      tests::Child child(tests::helper_path(L"lorivex_probe.exe"), {}, L"", error_output);
      ASSERT_TRUE(child.wait(20000));
      // Both roles must end with the same fail-fast status, so a failed allocation follows the
      // same path as fail_fast.
      EXPECT_EQ(child.exit_code(), 0xC0000409u) << c.message;
    }
    // The child has already ended, so the file's contents are final when it is read.
    CloseHandle(error_output);
    // For allocate_absurd the size is 1 << 62 = 4611686018427387904, the amount the probe
    // requests.
    EXPECT_EQ(tests::read_file(error_file), c.message);
    // The probe registers an atexit handler that creates this file, so its absence shows that no
    // exit handler ran.
    EXPECT_EQ(GetFileAttributesW(handler_file.c_str()), INVALID_FILE_ATTRIBUTES) << c.message;
  }
}

// exit_now(7) must end the probe with code 7 and, like fail-fast, skip the probe's atexit handler.
TEST(ProcessExit, ExitNowEndsWithTheCodeAndSkipsExitHandlers) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-exitnow");
  const std::wstring handler_file = dir + L"\\exit-handler-ran";
  tests::ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"exit_now");
  tests::ScopedEnv out(L"LORIVEX_PROBE_OUT", handler_file);
  tests::Child child(tests::helper_path(L"lorivex_probe.exe"), {});
  ASSERT_TRUE(child.wait(20000));
  EXPECT_EQ(child.exit_code(), 7u);
  EXPECT_EQ(GetFileAttributesW(handler_file.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
