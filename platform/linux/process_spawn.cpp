// Starting other programs: the update installer and the restarted program.
// No shell is involved: every argument reaches the new process as it is.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/os_error.hpp"
#include "platform/process.hpp"
#include "util/utf8.hpp"

extern char** environ;

namespace platform {
namespace {

// Starts `exe` in a session of its own with default signal handling, so it
// outlives this process and does not share its terminal's signals.
util::Status spawn_in_new_session(const std::filesystem::path& exe,
                                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = exe.string();
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return util::make_error(linux_impl::os_error_text(error));
  return {};
}

}  // namespace

util::Status launch_installer(const std::filesystem::path& file, const std::string& parameters,
                              const std::vector<std::string>& parameter_list) {
  // A freshly written installer has no executable bit yet.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return util::make_error(linux_impl::os_error_text(errno));
  if ((info.st_mode & S_IXUSR) == 0 && S_ISREG(info.st_mode)) {
    if (::chmod(file.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0) {
      return util::make_error(linux_impl::os_error_text(errno));
    }
  }
  return spawn_in_new_session(file, parameter_list);
}

std::filesystem::path msiexec_path() {
  const char* root = std::getenv("SYSTEMROOT");
  if (root == nullptr) return "msiexec.exe";
  const std::string text = root;
  if (util::utf8_repair(text) != text) return "msiexec.exe";
  return text + "\\System32\\msiexec.exe";
}

util::Status spawn_detached(const std::filesystem::path& exe,
                            const std::vector<std::string>& args) {
  return spawn_in_new_session(exe, args);
}

}  // namespace platform
