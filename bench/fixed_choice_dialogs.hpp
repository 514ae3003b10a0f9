#pragma once
// Native dialogs for the save benchmarks: every save dialog is answered with
// one file, as a user would pick it; no message dialogs.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/dialogs.hpp"

namespace bench {

class FixedChoiceDialogs final : public hostkit::Dialogs {
 public:
  explicit FixedChoiceDialogs(std::filesystem::path target) : target_(std::move(target)) {}
  util::Result<std::string> show_message_dialog(const hostkit::MessageDialogRequest&) override {
    return util::make_error("no message dialogs here");
  }
  std::optional<hostkit::DialogChoice> show_save_dialog(
      const hostkit::SaveDialogRequest&) override {
    return hostkit::DialogChoice{hostkit::DialogChoice::Kind::Path, target_.string()};
  }

 private:
  std::filesystem::path target_;
};

}  // namespace bench
