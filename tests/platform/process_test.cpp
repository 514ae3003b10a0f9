// Starting other programs, and ending this one at once.
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/platform/probe_home.hpp"

namespace {

using namespace test_support;
using test_files::read_file;
using test_files::ScratchFolder;
using test_files::write_file;

// A script that writes its arguments (NUL-terminated), its process id and
// session id to `out`, in one rename so a reader never sees half of it.
std::filesystem::path write_recorder(const std::filesystem::path& folder, bool executable) {
  const auto script = folder / "installer setup.sh";
  const auto out = folder / "recorded";
  // The script writes the .proc file before the mv, so once "recorded" shows under its final name
  // the .proc file is already complete; read_recorded relies on that order. Every argument is
  // followed by a NUL, so an empty argument shows as a lone NUL. The file name holds a space,
  // which checks that the path reaches the system unsplit.
  write_file(script,
             "#!/bin/sh\n"
             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                 out.string() +
                 ".tmp'\n"
                 "read -r stat < /proc/$$/stat\n"
                 "printf '%s\\n%s\\n' $$ \"$stat\" > '" +
                 out.string() +
                 ".proc'\n"
                 "mv '" +
                 out.string() + ".tmp' '" + out.string() + "'\n");
  ::chmod(script.c_str(), executable ? 0755 : 0644);
  return script;
}

// own_session is true only when the script's session id equals its own process id, that is, when
// it leads a session of its own.
struct Recorded {
  std::vector<std::string> args;
  bool own_session = false;
};

Recorded read_recorded(const std::filesystem::path& folder) {
  Recorded recorded;
  EXPECT_TRUE(wait_for_file(folder / "recorded"));
  const std::string bytes = read_file(folder / "recorded");
  // Each step cuts one argument and moves past its NUL; for example "a\0\0" gives "a" and then "".
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    recorded.args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // /proc/<pid>/stat: "pid (comm) state ppid pgrp session ..."
  std::istringstream proc(read_file(folder / "recorded.proc"));
  std::string pid, stat;
  std::getline(proc, pid);
  std::getline(proc, stat);
  // The command name in parentheses may itself hold spaces or ')', so parsing starts after the
  // last ')' and the space behind it. From there the fourth field is the session id.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state, ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  recorded.own_session = !pid.empty() && session == pid;
  return recorded;
}

// Spaces, quotes, a shell variable, an empty string, separators and backticks: any splitting,
// quoting or shell expansion on the way would change at least one of them.
const std::vector<std::string> kArgs = {"/P",        "/UPDATE", "/R", "/ARGS", "lorivex:x y",
                                        "quo\"te's", "$HOME",   "",   "a;b|c", "`x`"};

TEST(LaunchInstaller, StartsTheFileWithEachParameterAsItIsInANewSession) {
  ScratchFolder folder;
  // The script is left non-executable here, and the test ends by checking that launch_installer
  // set the owner's execute bit.
  const auto script = write_recorder(folder.path(), /*executable=*/false);
  auto status = platform::launch_installer(script, "ignored on this system", kArgs);
  ASSERT_TRUE(status.ok()) << status.error_message();
  const auto recorded = read_recorded(folder.path());
  EXPECT_EQ(recorded.args, kArgs);
  EXPECT_TRUE(recorded.own_session);
  struct stat info {};
  ASSERT_EQ(::stat(script.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "made executable";
}

TEST(LaunchInstaller, MissingFileGivesTheSystemErrorWithItsNumber) {
  ScratchFolder folder;
  auto status = platform::launch_installer(folder.path() / "gone.exe", "", {});
  ASSERT_FALSE(status.ok());
  const std::string text = status.error_message();
  // The message must end with the system's error number and carry descriptive text in front of it.
  EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size());
}

TEST(SpawnDetached, StartsTheProgramWithTheArguments) {
  ScratchFolder folder;
  const auto script = write_recorder(folder.path(), /*executable=*/true);
  ASSERT_TRUE(platform::spawn_detached(script, kArgs).ok());
  const auto recorded = read_recorded(folder.path());
  EXPECT_EQ(recorded.args, kArgs);
  EXPECT_TRUE(recorded.own_session);
  EXPECT_FALSE(platform::spawn_detached(folder.path() / "gone", {}).ok());
}

TEST(MsiexecPath, FromSystemRootWhenSetAndValid) {
  const struct {
    const char* system_root;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {"C:\\Windows", "C:\\Windows\\System32\\msiexec.exe"},
      {nullptr, "msiexec.exe"},
      {"C:\\\xFF", "msiexec.exe"},
  };
  // SYSTEMROOT is process-wide, so each case sets or clears it before the call, and it is cleared
  // once more after the loop.
  for (const auto& c : cases) {
    if (c.system_root) {
      ::setenv("SYSTEMROOT", c.system_root, 1);
    } else {
      ::unsetenv("SYSTEMROOT");
    }
    EXPECT_EQ(platform::msiexec_path().string(), c.expected);
  }
  ::unsetenv("SYSTEMROOT");
}

TEST(FailFast, WritesTheMessageAndEndsByAbortWithoutExitHandlers) {
  ProbeHome home;
  const auto marker = home.root.path() / "marker";
  auto options = home.options(
      {{"LORIVEX_PROBE_MODE", "fail_fast"}, {"LORIVEX_PROBE_MARKER", marker.string()}});
  options.stderr_file = home.root.path() / "stderr";
  // SIGABRT as the end, and no marker file afterwards, are what the test takes to show that no
  // exit handler ran.
  const auto ended = run(kProbe, {}, options);
  EXPECT_FALSE(ended.exited);
  EXPECT_EQ(ended.signal, SIGABRT);
  EXPECT_EQ(read_file(options.stderr_file), "probe stopped\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessInfo, CurrentExeIsThisTestProgram) {
  auto exe = platform::current_exe();
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(*exe, std::filesystem::canonical("/proc/self/exe"));
  // The count must match the argument list that gtest took from main.
  EXPECT_EQ(platform::command_line_args().size(), size_t(::testing::internal::GetArgvs().size()));
}

}  // namespace
