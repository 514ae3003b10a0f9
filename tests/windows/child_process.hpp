#pragma once
// Starting the helper programs as real Windows processes for the tests.

#include <windows.h>

#include <string>
#include <vector>

namespace tests {

// Folder of the running test program, where the helper programs are built.
std::wstring program_dir();
std::wstring helper_path(const wchar_t* file_name);

// A fresh folder under the user's temporary folder (ASCII name).
std::wstring make_temp_dir(const std::wstring& name);

// Sets an environment variable for this process and the children it starts,
// and restores the previous value when it goes out of scope.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring name_;
  std::wstring old_;
  bool had_old_ = false;
};

class Child {
 public:
  // Starts `exe` with `args` (quoted by the standard rules) in `cwd`
  // (empty: inherit). `error_output` becomes the child's stderr when set.
  Child(const std::wstring& exe, const std::vector<std::wstring>& args,
        const std::wstring& cwd = L"", HANDLE error_output = nullptr);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ != nullptr; }
  // Waits up to `timeout_ms`; true when the process ended.
  bool wait(DWORD timeout_ms);
  DWORD exit_code() const;
  double seconds_since_start() const;

 private:
  HANDLE process_ = nullptr;
  ULONGLONG start_ms_ = 0;
};

std::string narrow(const std::wstring& text);
std::string read_file(const std::wstring& path);
bool wait_for_file(const std::wstring& path, DWORD timeout_ms);

}  // namespace tests
