// Ending the process at once, without unwinding or exit work.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.hpp"

namespace platform {
namespace {

void write_all_to_stderr(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= size_t(written);
  }
}

}  // namespace

void fail_fast(std::string_view message) {
  write_all_to_stderr(message.data(), message.size());
  write_all_to_stderr("\n", 1);
  // A handler installed for SIGABRT must not turn this into a recovery.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGABRT, &default_action, nullptr);
  sigset_t abort_only;
  sigemptyset(&abort_only);
  sigaddset(&abort_only, SIGABRT);
  ::sigprocmask(SIG_UNBLOCK, &abort_only, nullptr);
  std::abort();
}

void exit_now(int code) { ::_exit(code); }

}  // namespace platform
