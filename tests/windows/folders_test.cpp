// Per-user folders and the process's own paths.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/windows/executable_path.hpp"
#include "platform/windows/wide_text.hpp"

namespace {

// Returns the value, or empty when the variable is unset (length 0) or needs 4096 or more
// characters; in that case the call returns the needed size, not the length.
std::wstring environment(const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  return std::wstring(buffer, length < 4096 ? length : 0);
}

TEST(Folders, ConfigDirIsTheRoamingFolderJoinedWithTheIdentifier) {
  const std::string identifier = "com.lorivex.desktop";
  auto dir = platform::config_dir(identifier);
  ASSERT_TRUE(dir.ok()) << dir.error_message();
  EXPECT_EQ(dir->filename().wstring(), L"com.lorivex.desktop");
  std::wstring app_data = environment(L"APPDATA");
  ASSERT_FALSE(app_data.empty());
  // equivalent compares the file-system entries rather than the text, so differences in case or
  // separators do not matter.
  EXPECT_TRUE(std::filesystem::equivalent(dir->parent_path(), app_data));
}

TEST(ProcessPaths, CurrentExeAndDirectoryMatchTheSystem) {
  auto exe = platform::current_exe();
  ASSERT_TRUE(exe.ok());
  EXPECT_TRUE(std::filesystem::exists(*exe));
  EXPECT_EQ(exe->filename().wstring(), L"windows_tests.exe");

  // current_dir_utf8 must match the standard library's current directory after conversion by
  // from_wide.
  EXPECT_EQ(platform::current_dir_utf8(),
            platform::win::from_wide(std::filesystem::current_path().wstring()));

  auto args = platform::command_line_args();
  ASSERT_FALSE(args.empty());
  // The first argument must name the test program itself.
  EXPECT_NE(args[0].find("windows_tests"), std::string::npos);
}

}  // namespace
