#pragma once
// Starting the real program (or a probe) as a child process in tests, with
// its own environment, and reading what it prints.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv` and the current environment changed by `env`
  // (an empty value removes the variable).
  ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env = {});
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the child to end; the exit status, or 128 + signal.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running();
  void kill_now(int signal = 9);

  // Everything printed so far on stdout and stderr (merged).
  std::string output();
  // Waits until the output holds `text`.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);

 private:
  void read_loop(int fd);
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
  std::optional<int> status_;
};

}  // namespace testing_support
