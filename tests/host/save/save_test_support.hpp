#pragma once
// What the save tests share: an application without windows, a dialog
// stand-in that records what it was asked, page requests and their answers
// (scratch folders and unprivileged steps: tests/support/scratch_files.hpp).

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
#include "tests/support/scratch_files.hpp"

namespace save_test {

using test_files::as_bytes;
using test_files::read_file;
using test_files::run_in_child;
using test_files::run_unprivileged;
using test_files::ScratchFolder;
using test_files::write_file;

// A real AppCore and runtime on a back end without windows: its save
// dialog is the DialogStandIn alive at the time, or `dialogs` when given.
hostkit::AppHandle make_app();
hostkit::AppHandle make_app(hostkit::Dialogs& dialogs);

hostkit::Bytes bytes_of(const std::string& text);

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

}  // namespace save_test
