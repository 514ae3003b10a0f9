#include "tests/save_file/save_test_support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "host/src/save_file.hpp"
#include "shell/app_core.hpp"
#include "tests/support/stand_in_gui.hpp"

namespace save_test {

namespace fs = std::filesystem;

constexpr auto kAnswerWait = std::chrono::seconds(60);
constexpr uid_t kNobody = 65534;

namespace {

std::mutex stand_in_mutex;
DialogStandIn* current_stand_in = nullptr;

// The dialogs of make_app(): whichever stand-in the test holds now.
class CurrentStandIn final : public hostkit::Dialogs {
 public:
  util::Result<std::string> show_message_dialog(
      const hostkit::MessageDialogRequest& request) override {
    return util::make_error("no message dialogs in the save tests");
  }
  std::optional<hostkit::DialogChoice> show_save_dialog(
      const hostkit::SaveDialogRequest& request) override {
    DialogStandIn* stand_in = nullptr;
    {
      std::lock_guard lock(stand_in_mutex);
      stand_in = current_stand_in;
    }
    if (stand_in == nullptr) {
      ADD_FAILURE() << "a save dialog was shown without a stand-in";
      return std::nullopt;
    }
    // Outside the lock: saves run at once, each with its own dialog.
    return stand_in->show_save_dialog(request);
  }
};

}  // namespace

hostkit::AppHandle make_app(hostkit::Dialogs& dialogs) {
  return hostkit::AppHandle(std::make_shared<hostkit::AppCore>(
      manifest::AppManifest{}, std::make_unique<test_support::StandInGui>(dialogs),
      std::vector<std::unique_ptr<hostkit::Plugin>>{}));
}

hostkit::AppHandle make_app() {
  static CurrentStandIn current;
  return make_app(current);
}

ScratchFolder::ScratchFolder() {
  // mkdtemp fills in the trailing XXXXXX in place and creates the folder with mode 0700, which is
  // then widened; without a folder no test can run, so failure aborts.
  std::string pattern = (fs::temp_directory_path() / "lorivex-save-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  // Open to the unprivileged child steps too.
  fs::permissions(path_, fs::perms(0755));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The mode is restored first because a test may have narrowed it and removal needs write and
  // search rights; errors are ignored so the destructor never throws.
  fs::permissions(path_, fs::perms(0755), ignored);
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Sorted so tests can compare against a fixed vector whatever order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  // Binary mode returns the bytes unchanged; a file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

hostkit::Bytes bytes_of(const std::string& text) {
  return hostkit::Bytes(text.begin(), text.end());
}

std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

DialogStandIn::DialogStandIn(Answer answer) : answer_(std::move(answer)) {
  std::lock_guard lock(stand_in_mutex);
  current_stand_in = this;
}

DialogStandIn::~DialogStandIn() {
  std::lock_guard lock(stand_in_mutex);
  if (current_stand_in == this) current_stand_in = nullptr;
}

util::Result<std::string> DialogStandIn::show_message_dialog(const hostkit::MessageDialogRequest&) {
  return util::make_error("no message dialogs in the save tests");
}

std::optional<hostkit::DialogChoice> DialogStandIn::show_save_dialog(
    const hostkit::SaveDialogRequest& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  return answer_(request);
}

std::vector<hostkit::SaveDialogRequest> DialogStandIn::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

hostkit::DialogChoice path_choice(const fs::path& path) {
  return {hostkit::DialogChoice::Kind::Path, path.string()};
}

hostkit::DialogChoice url_choice(const std::string& url) {
  return {hostkit::DialogChoice::Kind::Url, url};
}

PendingSave make_save_request(hostkit::InvokeBody body,
                              std::optional<std::pair<std::string, std::string>> header) {
  // The promise is shared with the responder's sink, which can outlive this function;
  // InvokeResponder passes only the first answer to the sink, so set_value runs at most once.
  auto promise = std::make_shared<std::promise<PageAnswer>>();
  PendingSave pending{{}, promise->get_future()};
  pending.request.command = "lx_save_file";
  pending.request.body = std::move(body);
  if (header) pending.request.headers[header->first] = header->second;
  pending.request.webview_label = "main";
  pending.request.window_label = "main";
  pending.request.responder = hostkit::InvokeResponder([promise](bool ok, nlohmann::json value) {
    promise->set_value({ok, std::move(value)});
  });
  return pending;
}

PageAnswer save(const hostkit::AppHandle& app, PendingSave pending) {
  host::start_lx_save_file(app, std::move(pending.request));
  // A missing answer becomes a test failure and a not-ok "no answer" result, so the caller's
  // checks fail instead of blocking.
  if (pending.answer.wait_for(kAnswerWait) != std::future_status::ready) {
    ADD_FAILURE() << "lx_save_file gave no answer";
    return {false, "no answer"};
  }
  return pending.answer.get();
}

std::string run_in_child(const std::function<std::string()>& step) {
  int channel[2];
  if (::pipe(channel) != 0) std::abort();
  // The child runs the step, writes its text into the pipe and leaves through _exit, which skips
  // atexit handlers and the destructors of its copy of the parent's state.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::string result = step();
    (void)!::write(channel[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  // The parent closed its write end above, so read reaches EOF once the child exits; with that end
  // still open the loop would never end.
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A nonzero exit or a death by signal fails the test; whatever the child wrote is still
  // returned.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child step failed";
  return result;
}

namespace {

// While alive, this process works as nobody (when it runs as root): file
// permissions apply to it. The saved set-user id stays root, so the identity
// comes back at the end. Identity changes reach every thread of the process.
class UnprivilegedScope {
 public:
  // Acts only when the effective user is root. It saves the supplementary groups, clears them,
  // then drops the effective gid before the effective uid, since after the uid drop the gid could
  // no longer change; -1 leaves real and saved ids as root.
  UnprivilegedScope() : active_(::geteuid() == 0) {
    if (!active_) return;
    const int count = ::getgroups(0, nullptr);
    // getgroups with a zero size returns the count; a negative result leaves the saved list empty.
    groups_.resize(count > 0 ? count : 0);
    if (count > 0 && ::getgroups(count, groups_.data()) != count) std::abort();
    if (::setgroups(0, nullptr) != 0 || ::setresgid(-1, kNobody, -1) != 0 ||
        ::setresuid(-1, kNobody, -1) != 0)
      std::abort();
  }
  ~UnprivilegedScope() {
    if (!active_) return;
    // The uid comes back first because restoring the gid and groups needs root privilege.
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
  // Runs in this process, so the identity change reaches every thread the step starts until the
  // scope ends.
  return step();
}

}  // namespace save_test
