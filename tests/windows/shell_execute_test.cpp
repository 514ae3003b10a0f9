// Starting the update installer through ShellExecuteW, and its error texts.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <functional>
#include <thread>

#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/windows/command_line_quote.hpp"
#include "platform/windows/shell_execute.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/wide_text.hpp"
#include "tests/windows/child_process.hpp"

namespace {

// launch_installer passes the parameter text as given, so the recorder's command line must split
// into the program path and five arguments.
TEST(InstallerLaunch, StartsTheFileWithTheParameterText) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-installer");
  const std::wstring record = dir + L"\\command-line.txt";
  tests::ScopedEnv env(L"LORIVEX_RECORD_FILE", record);
  const std::wstring recorder = tests::helper_path(L"lorivex_recorder.exe");

  // The trailing bytes are UTF-8 and must arrive as the single character checked below.
  const std::string parameters = "/P /UPDATE /ARGS \"C:\\Lorivex dir\\x\" \xe5\xb2\x9a";
  auto status = platform::launch_installer(recorder, parameters, {});
  ASSERT_TRUE(status.ok()) << status.error_message();
  ASSERT_TRUE(tests::wait_for_file(record, 20000));

  std::wstring line = platform::win::to_wide(tests::read_file(record));
  auto args = platform::win::split_command_line(line);
  // Six parts: the program path, then the five parameters.
  ASSERT_EQ(args.size(), 6u) << tests::narrow(line);
  EXPECT_EQ(args[1], L"/P");
  EXPECT_EQ(args[2], L"/UPDATE");
  EXPECT_EQ(args[3], L"/ARGS");
  EXPECT_EQ(args[4], L"C:\\Lorivex dir\\x");
  EXPECT_EQ(args[5], L"\u5c9a");
  // The raw line must end with the parameter text itself, unquoted and unchanged.
  EXPECT_EQ(line.substr(line.size() - platform::win::to_wide(parameters).size()),
            platform::win::to_wide(parameters));
}

// The message must be the system's text for ERROR_FILE_NOT_FOUND with its line ends removed,
// followed by " (os error 2)".
TEST(InstallerLaunch, MissingFileGivesTheSystemTextWithTheErrorNumber) {
  auto status = platform::launch_installer(L"C:\\no\\such\\installer.exe", "/P", {});
  ASSERT_FALSE(status.ok());
  const std::string& text = status.error_message();
  const std::string suffix = " (os error 2)";
  ASSERT_GT(text.size(), suffix.size());
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
  std::string message = text.substr(0, text.size() - suffix.size());
  EXPECT_EQ(message, platform::win::system_message(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << "trailing line end trimmed";
}

TEST(InstallerLaunch, ErrorTextsByResult) {
  // ShellExecuteW result codes that get a fixed text; 26 to 32 and 0 each have their own text, and
  // other codes not handled below get a generic text with the code.
  const std::pair<intptr_t, std::string> cases[] = {
      {0, "the system is out of memory or resources"},
      {26, "a sharing violation occurred"},
      {27, "no application is associated with the installer"},
      {31, "no application is associated with the installer"},
      {28, "the DDE transaction failed"},
      {29, "the DDE transaction failed"},
      {30, "the DDE transaction failed"},
      {32, "the specified DLL was not found"},
      {1, "ShellExecuteW failed with code 1"},
      {4, "ShellExecuteW failed with code 4"},
      {25, "ShellExecuteW failed with code 25"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(platform::win::shell_execute_error_text(code), text) << code;
  }
  // These codes are treated as system error numbers, so the text is the system message followed by
  // "(os error N)".
  for (intptr_t code : {2, 3, 5, 8, 11}) {
    EXPECT_EQ(
        platform::win::shell_execute_error_text(code),
        platform::win::system_message(uint32_t(code)) + " (os error " + std::to_string(code) + ")");
  }
}

// msiexec_path puts msiexec.exe under SYSTEMROOT\System32. When the value holds a lone surrogate
// or the variable is unset, it gives the bare file name instead.
TEST(InstallerLaunch, MsiexecPathFollowsSystemRoot) {
  {
    tests::ScopedEnv root(L"SYSTEMROOT", L"D:\\Win");
    EXPECT_EQ(platform::msiexec_path().wstring(), L"D:\\Win\\System32\\msiexec.exe");
  }
  {
    std::wstring lone_surrogate = L"C:\\W";
    lone_surrogate.push_back(wchar_t(0xD800));
    tests::ScopedEnv root(L"SYSTEMROOT", lone_surrogate);
    EXPECT_EQ(platform::msiexec_path().wstring(), L"msiexec.exe");
  }
  // The unset case saves the value by hand and restores it only when a value existed.
  wchar_t saved[1024];
  DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", saved, 1024);
  SetEnvironmentVariableW(L"SYSTEMROOT", nullptr);
  EXPECT_EQ(platform::msiexec_path().wstring(), L"msiexec.exe");
  if (length > 0) SetEnvironmentVariableW(L"SYSTEMROOT", saved);
}

// The apartment a thread had before it started a program through the shell.
enum class Apartment { kNone, kSingleThreaded, kMultithreaded };

// Runs `start` on a fresh thread in `before`, then tells what the thread's
// apartment is afterwards: CoInitializeEx's answer for a multithreaded one.
HRESULT start_in_apartment(Apartment before, const std::function<void()>& start) {
  HRESULT after = E_FAIL;
  // A fresh thread gives a clean COM state that this function sets up and tears down. join makes
  // `after` ready before it is returned.
  std::thread([&] {
    HRESULT own = S_FALSE;
    if (before == Apartment::kSingleThreaded)
      own = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (before == Apartment::kMultithreaded) own = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_TRUE(SUCCEEDED(own));
    start();
    // This probes the apartment left behind: S_OK means none, S_FALSE means multithreaded, and
    // RPC_E_CHANGED_MODE means single-threaded. A successful probe is balanced at once so it
    // changes nothing.
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after)) CoUninitialize();
    // Undoes the apartment this function entered itself.
    if (before != Apartment::kNone) CoUninitialize();
  }).join();
  return after;
}

// Every apartment a caller may be in, and how the thread must be left: the
// shell's own apartment undone, the caller's kept.
const struct {
  const char* name;
  Apartment before;
  HRESULT after;  // CoInitializeEx(multithreaded) once the program started
} kApartments[] = {
    {"no apartment", Apartment::kNone, S_OK},
    {"single-threaded", Apartment::kSingleThreaded, RPC_E_CHANGED_MODE},
    {"multithreaded", Apartment::kMultithreaded, S_FALSE},
};

// For each apartment the launch must succeed and leave the thread as it was. A thread with no
// apartment still has none, and one with an apartment keeps the same kind.
TEST(InstallerLaunch, PassesTheParametersFromAnyApartmentAndLeavesItAsItWas) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-apartment");
  const std::wstring recorder = tests::helper_path(L"lorivex_recorder.exe");
  for (const auto& c : kApartments) {
    SCOPED_TRACE(c.name);
    // Each case gets its own record file, so a late write from an earlier case cannot satisfy a
    // later wait.
    const std::wstring record = dir + L"\\" + platform::win::to_wide(c.name) + L".txt";
    tests::ScopedEnv env(L"LORIVEX_RECORD_FILE", record);
    // The launch runs inside the prepared apartment; `after` is the probe result taken once it
    // returns.
    const HRESULT after = start_in_apartment(c.before, [&] {
      auto status = platform::launch_installer(recorder, "/P /UPDATE /ARGS \"a b\"", {});
      EXPECT_TRUE(status.ok()) << status.error_message();
    });
    EXPECT_EQ(after, c.after);
    ASSERT_TRUE(tests::wait_for_file(record, 20000));
    const auto args =
        platform::win::split_command_line(platform::win::to_wide(tests::read_file(record)));
    EXPECT_EQ(args, (std::vector<std::wstring>{recorder, L"/P", L"/UPDATE", L"/ARGS", L"a b"}));
  }
}

// An address of a scheme whose handler is the recorder reaches it whole.
// (The scheme goes into the classes root: Wine's shell does not look into
// the user's own classes, where the program registers its scheme.)
TEST(Opener, HandsTheAddressToItsSchemeHandlerFromAnyApartment) {
  // A scheme name unique to this process, so parallel runs do not share registry keys.
  const std::wstring scheme = L"lorivex-open-test-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring recorder = tests::helper_path(L"lorivex_recorder.exe");
  const std::wstring command = L"\"" + recorder + L"\" \"%1\"";
  // An empty "URL Protocol" value marks the key as a URL scheme; its size counts only the
  // terminating NUL.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, scheme.c_str(), L"URL Protocol", REG_SZ, L"",
                            sizeof(wchar_t)),
            ERROR_SUCCESS);
  // The handler command passes the address as one quoted argument to the recorder.
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CLASSES_ROOT, (scheme + L"\\shell\\open\\command").c_str(), nullptr,
                      REG_SZ, command.c_str(), DWORD((command.size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
  const std::wstring dir = tests::make_temp_dir(L"lorivex-open-url");
  // The address has a path, a query with a percent escape and a fragment; the handler must receive
  // it unchanged.
  const std::string url = tests::narrow(scheme) + ":open/x?y=%41&z=1#top";
  for (const auto& c : kApartments) {
    SCOPED_TRACE(c.name);
    const std::wstring record = dir + L"\\" + platform::win::to_wide(c.name) + L".txt";
    tests::ScopedEnv env(L"LORIVEX_RECORD_FILE", record);
    const HRESULT after = start_in_apartment(c.before, [&] {
      auto status = platform::open_with_default_handler(url);
      EXPECT_TRUE(status.ok()) << status.error_message();
    });
    EXPECT_EQ(after, c.after);
    ASSERT_TRUE(tests::wait_for_file(record, 20000));
    const auto args =
        platform::win::split_command_line(platform::win::to_wide(tests::read_file(record)));
    // The recorder's path plus the address.
    ASSERT_EQ(args.size(), 2u) << tests::read_file(record);
    EXPECT_EQ(tests::narrow(args[1]), url);
  }
  // Removes the test scheme once every apartment case has run.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme.c_str());
}

// Opening a program file with the default handler runs it; the recorder's file appearing shows
// that it started.
TEST(Opener, OpensAProgramFileWithTheSystemHandler) {
  const std::wstring dir = tests::make_temp_dir(L"lorivex-opener");
  const std::wstring record = dir + L"\\command-line.txt";
  tests::ScopedEnv env(L"LORIVEX_RECORD_FILE", record);
  auto status = platform::open_with_default_handler(
      tests::narrow(tests::helper_path(L"lorivex_recorder.exe")));
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_TRUE(tests::wait_for_file(record, 20000));
}

}  // namespace
