#pragma once
// Starting and watching the probe program and other children in tests.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ChildOptions {
  std::map<std::string, std::string> env;  // added to (or replacing) this process's environment
  std::vector<std::string> unset_env;
  std::filesystem::path cwd;          // empty: inherit
  std::filesystem::path stderr_file;  // empty: inherit
};

struct ChildExit {
  bool exited = false;  // normal exit, see `code`
  int code = -1;
  int signal = 0;  // terminating signal otherwise
};

class Child {
 public:
  // Starts `program` with argv[0] = program and `args` after it.
  Child(const std::filesystem::path& program, const std::vector<std::string>& args,
        const ChildOptions& options = {});
  ~Child();  // kills and reaps a child still running

  pid_t pid() const { return pid_; }
  // nullopt when the child is still running after `limit`.
  std::optional<ChildExit> wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void signal(int number);

 private:
  pid_t pid_ = -1;
  std::optional<ChildExit> exit_;
};

// Runs to the end (at most 20 s) and returns how it ended.
ChildExit run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const ChildOptions& options = {});

// Polls until `path` exists (at most `limit`).
bool wait_for_file(const std::filesystem::path& path,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace test_support
