#include "tests/host/save/save_test_support.hpp"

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

namespace {

// Guards current_stand_in only; the dialog call itself runs after the lock is released.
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

hostkit::Bytes bytes_of(const std::string& text) {
  return hostkit::Bytes(text.begin(), text.end());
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
    // Recorded under mutex_ before answering, so requests() sees it while a slow answer is still
    // running. answer_ runs unlocked, so two dialogs can be open at once.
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
  // Shared so that the responder keeps the promise alive after this function and the PendingSave
  // are gone. A second set_value on it would throw std::future_error.
  auto promise = std::make_shared<std::promise<PageAnswer>>();
  PendingSave pending{{}, promise->get_future()};
  pending.request.command = "lx_save_file";
  pending.request.body = std::move(body);
  if (header) pending.request.headers[header->first] = header->second;
  // Both labels name "main" while make_app() opens no windows, so the dialog request is shown with
  // no owner.
  pending.request.webview_label = "main";
  pending.request.window_label = "main";
  pending.request.responder = hostkit::InvokeResponder([promise](bool ok, nlohmann::json value) {
    promise->set_value({ok, std::move(value)});
  });
  return pending;
}

PageAnswer save(const hostkit::AppHandle& app, PendingSave pending) {
  host::start_lx_save_file(app, std::move(pending.request));
  // An unanswered request records a failure and returns {false, "no answer"}, so the caller's own
  // checks still run.
  if (pending.answer.wait_for(kAnswerWait) != std::future_status::ready) {
    ADD_FAILURE() << "lx_save_file gave no answer";
    return {false, "no answer"};
  }
  return pending.answer.get();
}

}  // namespace save_test
