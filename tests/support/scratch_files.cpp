#include "tests/support/scratch_files.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace test_files {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "lorivex-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  // Open to the unprivileged child steps too.
  fs::permissions(path_, fs::perms(0755));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The owner gets every folder back (links are not followed), so that
  // nothing a test closed keeps its content from being removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->symlink_status(ignored).type() == fs::file_type::directory)
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string run_in_child(const std::function<std::string()>& step) {
  int channel[2];
  if (::pipe(channel) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::string result = step();
    (void)!::write(channel[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child step failed";
  return result;
}

namespace {

// While alive, this process works as nobody (when it runs as root): file
// permissions apply to it. The saved set-user id stays root, so the identity
// comes back at the end. Identity changes reach every thread of the process.
class UnprivilegedScope {
 public:
  UnprivilegedScope() : active_(::geteuid() == 0) {
    if (!active_) return;
    const int count = ::getgroups(0, nullptr);
    groups_.resize(count > 0 ? count : 0);
    if (count > 0 && ::getgroups(count, groups_.data()) != count) std::abort();
    if (::setgroups(0, nullptr) != 0 || ::setresgid(-1, kNobody, -1) != 0 ||
        ::setresuid(-1, kNobody, -1) != 0)
      std::abort();
  }
  ~UnprivilegedScope() {
    if (!active_) return;
    if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, 0, -1) != 0 ||
        ::setgroups(groups_.size(), groups_.data()) != 0)
      std::abort();
  }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool active_;
  std::vector<gid_t> groups_;
};

}  // namespace

std::string run_unprivileged(const std::function<std::string()>& step) {
  // In this process rather than a forked child: the step starts threads, and
  // a child forked from a process with threads must not.
  UnprivilegedScope unprivileged;
  return step();
}

}  // namespace test_files
