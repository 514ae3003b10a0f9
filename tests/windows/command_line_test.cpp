// Command lines: quoting for CreateProcessW, splitting of our own command
// line, and a detached start of a real program.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows/command_line_quote.hpp"
#include "platform/windows/wide_text.hpp"
#include "tests/windows/child_process.hpp"
#include "tests/windows/record_file.hpp"

namespace {

// Arguments that test the quoting rules: spaces, an empty argument, quotes inside and alone,
// backslashes at the end and before a quote, a tab, characters outside ASCII including one beyond
// the Basic Multilingual Plane, and shell characters and a percent placeholder that must pass
// through as plain text.
const std::vector<std::wstring> kAwkwardArguments = {
    L"plain",
    L"two words",
    L"",
    L"quote\"inside",
    L"\"",
    L"trailing\\",
    L"C:\\dir with space\\",
    L"back\\\\\"slash",
    L"tab\there",
    L"\u5c9a\u821f",
    L"\U0001F6A2",
    L"a|b&c^d",
    L"%1",
};

// Checks the round trip two ways: a whole command line whose program path has spaces, and each
// argument quoted on its own after a plain first token.
TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  std::vector<std::wstring> all{L"C:\\Program Files\\Lorivex\\lorivex.exe"};
  all.insert(all.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  EXPECT_EQ(platform::win::split_command_line(platform::win::join_command_line(all)), all);
  for (const auto& arg : kAwkwardArguments) {
    EXPECT_EQ(platform::win::split_command_line(L"x.exe " + platform::win::quote_argument(arg)),
              (std::vector<std::wstring>{L"x.exe", arg}))
        << tests::narrow(arg);
  }
}

// The probe's args role writes its working directory and UTF-8 arguments as one record. Its first
// argument is the probe's own path, so the expected list starts with it.
TEST(CommandLine, ArgumentsOfARealProcessArriveAsUtf8) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-args");
  const std::wstring out = dir + L"\\args.txt";
  const std::wstring probe = tests::helper_path(L"lorivex_probe.exe");
  // Settings reach the child through inherited environment variables, so its command line holds
  // only the awkward arguments.
  tests::ScopedEnv role(L"LORIVEX_PROBE_ROLE", L"args");
  tests::ScopedEnv out_env(L"LORIVEX_PROBE_OUT", out);
  tests::Child child(probe, kAwkwardArguments, dir);
  ASSERT_TRUE(child.wait(20000));
  ASSERT_EQ(child.exit_code(), 0u);

  auto records = tests::read_records(tests::narrow(out));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].working_directory, tests::narrow(dir));
  std::vector<std::string> expected{tests::narrow(probe)};
  for (const auto& a : kAwkwardArguments) expected.push_back(tests::narrow(a));
  EXPECT_EQ(records[0].args, expected);
}

TEST(CommandLine, SpawnDetachedStartsTheProgramWithQuotedArguments) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-spawn");
  const std::wstring record = dir + L"\\command-line.txt";
  tests::ScopedEnv env(L"LORIVEX_RECORD_FILE", record);
  const std::wstring recorder = tests::helper_path(L"lorivex_recorder.exe");

  std::vector<std::string> args;
  for (const auto& a : kAwkwardArguments) args.push_back(tests::narrow(a));
  // spawn_detached returns without waiting for the program.
  auto status = platform::spawn_detached(recorder, args);
  ASSERT_TRUE(status.ok()) << status.error_message();
  // The recorder renames a finished partial file into place, so the file never appears half
  // written.
  ASSERT_TRUE(tests::wait_for_file(record, 20000));

  // The recorder stores its raw command line, so splitting it here checks the quoting that
  // spawn_detached produced.
  auto line = platform::win::to_wide(tests::read_file(record));
  std::vector<std::wstring> expected{recorder};
  expected.insert(expected.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  EXPECT_EQ(platform::win::split_command_line(line), expected);
}

TEST(CommandLine, SpawnOfAMissingProgramReportsTheSystemError) {
  auto status = platform::spawn_detached(L"C:\\no\\such\\program.exe", {});
  ASSERT_FALSE(status.ok());
  // The failure text must carry the system error number in the form "(os error N)".
  EXPECT_NE(status.error_message().find("(os error "), std::string::npos);
}

}  // namespace
