/*
 * Child forks and execs a program with an argument list and environment prepared in the parent. It
 * can first change directory and send stderr to a file. wait polls until the child is reaped and
 * keeps the result; the destructor kills and reaps a child no one reaped. run and wait_for_file
 * are polling helpers built on the same 5 ms sleep loop.
 */
#include "tests/platform/child_process.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace test_support {

Child::Child(const std::filesystem::path& program, const std::vector<std::string>& args,
             const ChildOptions& options) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_text's strings, so argv_text must not change until execve has
  // been called.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> env;
  // The environment is copied into a sorted map, so a name that appears twice keeps its last
  // value. Entries without "=" are dropped.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Names are unset before options.env is applied, so a name listed in both ends up set.
  for (const auto& name : options.unset_env) env.erase(name);
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The paths are converted to strings before fork, so the child allocates nothing for them.
  const std::string cwd = options.cwd.string();
  const std::string err = options.stderr_file.string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, status 126 means the directory change or the stderr file failed, and 127 means
  // execve failed. execve takes argv[0] as a path and does no PATH search.
  if (pid_ == 0) {
    // No core files from children that abort on purpose.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (!err.empty()) {
      // "w" truncates a file that already exists.
      FILE* file = ::fopen(err.c_str(), "w");
      if (file == nullptr) ::_exit(126);
      ::dup2(fileno(file), STDERR_FILENO);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

Child::~Child() {
  // The destructor acts only on a child that was started and not yet reaped by wait.
  if (!exit_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::optional<ChildExit> Child::wait(std::chrono::milliseconds limit) {
  // A reaped child cannot be waited for again, so a later call returns the stored result.
  if (exit_) return exit_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ChildExit result;
      result.exited = WIFEXITED(status);
      // A child that calls exit(3) gives exited true, code 3 and signal 0. A child killed by
      // SIGKILL gives exited false, code -1 and signal 9.
      result.code = result.exited ? WEXITSTATUS(status) : -1;
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      exit_ = result;
      return exit_;
    }
    // The deadline is checked after each poll, so a zero limit still polls once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Child::signal(int number) { ::kill(pid_, number); }

ChildExit run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const ChildOptions& options) {
  Child child(program, args, options);
  auto result = child.wait();
  // On timeout, run returns signal -1, which no real termination produces. The Child destructor
  // then kills and reaps the process.
  if (!result) return ChildExit{false, -1, -1};
  return *result;
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Returns true at once if the path already exists. Otherwise it re-checks every 5 ms until the
  // limit runs out.
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace test_support
