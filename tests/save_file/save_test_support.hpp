#pragma once
// What the save tests share: an application without windows, a scratch
// folder, a dialog stand-in that records what it was asked, page requests
// and their answers, and running a step as an unprivileged user.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/dialogs.hpp"
#include "shell/invoke.hpp"

namespace save_test {

// A real AppCore and runtime on a back end without windows: its save
// dialog is the DialogStandIn alive at the time, or `dialogs` when given.
hostkit::AppHandle make_app();
hostkit::AppHandle make_app(hostkit::Dialogs& dialogs);

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Names of everything in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);
hostkit::Bytes bytes_of(const std::string& text);
std::span<const uint8_t> as_bytes(const std::string& text);

// The save dialog of the apps from make_app() for its lifetime: answers
// with `answer`, recording every request it was shown.
class DialogStandIn final : public hostkit::Dialogs {
 public:
  using Answer =
      std::function<std::optional<hostkit::DialogChoice>(const hostkit::SaveDialogRequest&)>;
  explicit DialogStandIn(Answer answer);
  ~DialogStandIn() override;
  std::vector<hostkit::SaveDialogRequest> requests() const;

  util::Result<std::string> show_message_dialog(const hostkit::MessageDialogRequest&) override;
  std::optional<hostkit::DialogChoice> show_save_dialog(
      const hostkit::SaveDialogRequest& request) override;

 private:
  mutable std::mutex mutex_;
  Answer answer_;
  std::vector<hostkit::SaveDialogRequest> requests_;
};

hostkit::DialogChoice path_choice(const std::filesystem::path& path);
hostkit::DialogChoice url_choice(const std::string& url);

// The page's answer to one request.
struct PageAnswer {
  bool ok = false;
  nlohmann::json value;
};

// A raw-body lx_save_file request and the future of its answer.
struct PendingSave {
  hostkit::InvokeRequest request;
  std::future<PageAnswer> answer;
};
PendingSave make_save_request(hostkit::InvokeBody body,
                              std::optional<std::pair<std::string, std::string>> header = {});

// Sends the request through start_lx_save_file and waits for its answer
// (at most `kAnswerWait`; an unanswered request fails the test).
PageAnswer save(const hostkit::AppHandle& app, PendingSave pending);

// Runs `step` in a child process (so that what it changes in the process,
// such as a system-call filter, stays there) and gives what it returned.
std::string run_in_child(const std::function<std::string()>& step);

// Runs `step` as an ordinary user (nobody, when the tests run as root, so
// that file permissions apply) and gives what it returned.
std::string run_unprivileged(const std::function<std::string()>& step);

}  // namespace save_test
