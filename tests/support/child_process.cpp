/*
 * Starts a program as a child process with an adjusted environment and collects its stdout and
 * stderr through one pipe on a reader thread. It reaps the child by polling waitpid. The
 * constructor forks, execs and starts the reader. `wait` caches the exit status in `status_`, and
 * `running`, `kill_now` and the destructor all rely on that cache. `output_` is shared between the
 * reader thread and callers, guarded by `mutex_`.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env) {
  // The current environ is copied first and entries without '=' are skipped. `env` then overrides
  // it: {"LANG","C"} replaces LANG, and {"HOME",""} removes HOME.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty())
      merged.erase(k);
    else
      merged[k] = v;
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);

  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd program; only the dup2 copies on fds 1 and 2
  // survive exec. If the pipe cannot be made, the process aborts.
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ == 0) {
    // Both streams go to the same write end, so `output_` holds them merged in arrival order.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // execve does not search PATH, so argv[0] must be a path. If exec fails, the child exits with
    // 127, which `wait` reports as 127.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Without closing the parent's write end, `read` would never see end-of-file and the reader
  // thread, and so the destructor's join, would block.
  close(fds[1]);
  out_fd_ = fds[0];
  reader_ = std::thread([this] { read_loop(out_fd_); });
}

ChildProcess::~ChildProcess() {
  if (running()) {
    kill_now(SIGKILL);
    wait(std::chrono::seconds(5));
  }
  if (reader_.joinable()) reader_.join();
  if (out_fd_ >= 0) close(out_fd_);
}

void ChildProcess::read_loop(int fd) {
  char buffer[4096];
  while (true) {
    // `read` returns 0 once every write end is closed and -1 on error; either ends the loop. The
    // lock covers only the append.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  // Once reaped, the cached status is returned, since waitpid on that pid would no longer succeed.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // exit(3) gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // A zero timeout makes exactly one non-blocking check; otherwise it polls every 10 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// As a side effect this reaps the child and caches its status.
bool ChildProcess::running() { return !wait(std::chrono::milliseconds(0)).has_value(); }

void ChildProcess::kill_now(int signal) {
  // No signal is sent once the status is known, because the pid may have been reused after
  // reaping.
  if (!status_) ::kill(pid_, signal);
}

std::string ChildProcess::output() {
  std::lock_guard lock(mutex_);
  return output_;
}

bool ChildProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A final check after the deadline means a zero timeout still looks at the output once.
  return output().find(text) != std::string::npos;
}

}  // namespace testing_support
