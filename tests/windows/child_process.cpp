/*
 * Windows helpers for tests that start other processes. They locate helper programs beside the
 * test executable, make a fresh temporary folder per process, and set an environment variable for
 * one scope. Child starts a program with a quoted command line, can wait for it and read its exit
 * code, and ends it in its destructor if it is still running. read_file and wait_for_file let a
 * test read what a child writes.
 */
#include "tests/windows/child_process.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/windows/command_line_quote.hpp"
#include "platform/windows/executable_path.hpp"
#include "platform/windows/wide_text.hpp"

namespace tests {

std::wstring program_dir() {
  auto exe = platform::win::module_file_name();
  return std::filesystem::path(exe.value()).parent_path().wstring();
}

std::wstring helper_path(const wchar_t* file_name) { return program_dir() + L"\\" + file_name; }

// The process id in the name keeps parallel runs apart. Leftovers from an earlier run with the
// same id are removed before the folder is created again.
std::wstring make_temp_dir(const std::wstring& name) {
  wchar_t buffer[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, buffer);
  std::filesystem::path dir =
      std::filesystem::path(buffer) / (name + L"-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.wstring();
}

// GetEnvironmentVariableW returns the copied length when the value fits and the size it needs
// otherwise, so only a value shorter than the buffer is saved.
ScopedEnv::ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
  wchar_t buffer[4096];
  DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  if (length > 0 && length < 4096) {
    had_old_ = true;
    old_.assign(buffer, length);
  }
  SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnv::~ScopedEnv() {
  // A null value deletes the variable, which restores the state where it did not exist before.
  SetEnvironmentVariableW(name_.c_str(), had_old_ ? old_.c_str() : nullptr);
}

// The exe is also argv[0] of the quoted command line. Handles are inherited only when error_output
// is given, so that handle reaches the child as its standard error; standard input and output are
// copied from this process.
Child::Child(const std::wstring& exe, const std::vector<std::wstring>& args,
             const std::wstring& cwd, HANDLE error_output) {
  std::vector<std::wstring> parts{exe};
  parts.insert(parts.end(), args.begin(), args.end());
  std::wstring command_line = platform::win::join_command_line(parts);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  BOOL inherit = FALSE;
  if (error_output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error_output;
    inherit = TRUE;
  }
  PROCESS_INFORMATION info{};
  start_ms_ = GetTickCount64();
  // CreateProcessW may write into the command line, hence the mutable buffer from data(). On
  // failure process_ stays null, so wait returns false and exit_code reports STILL_ACTIVE.
  if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, inherit, 0, nullptr,
                     cwd.empty() ? nullptr : cwd.c_str(), &startup, &info)) {
    // Only the process handle is kept; the thread handle is not needed.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
}

// A child still running is ended with exit code 99. The destructor waits up to 5 s so the process
// is gone before its handle closes.
Child::~Child() {
  if (process_ == nullptr) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool Child::wait(DWORD timeout_ms) {
  return process_ != nullptr && WaitForSingleObject(process_, timeout_ms) == WAIT_OBJECT_0;
}

// STILL_ACTIVE is returned while the child runs and when it never started.
DWORD Child::exit_code() const {
  DWORD code = STILL_ACTIVE;
  if (process_ != nullptr) GetExitCodeProcess(process_, &code);
  return code;
}

// The start time is taken before CreateProcessW, so the process creation time is included.
double Child::seconds_since_start() const { return (GetTickCount64() - start_ms_) / 1000.0; }

std::string narrow(const std::wstring& text) { return platform::win::from_wide(text); }

std::string read_file(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Polls every 20 ms until the path exists; it does not check that the file is complete.
bool wait_for_file(const std::wstring& path, DWORD timeout_ms) {
  ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < deadline) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace tests
