/*
 * Holds the deep-link plugin's state. setup stores the app handle and the configured schemes, then
 * checks the program's own command line. A matching link is stored under the mutex as the current
 * list and emitted as a compact JSON list; the page's get_current command reads it back. Without
 * settings, schemes_ stays empty, and both the command-line check and registration do nothing.
 */
#include "shell/plugins/deep_link/deep_link_plugin.hpp"

#include "platform/process.hpp"
#include "platform/scheme_registration.hpp"
#include "shell/plugins/deep_link/command_line_link.hpp"
#include "shell/plugins/deep_link/compact_json_list.hpp"
#include "shell/plugins/deep_link/deep_link_settings.hpp"

namespace hostkit {

util::Status DeepLinkPlugin::setup(AppHandle& app, const nlohmann::json& settings) {
  // app_ has to be set before handle_command_line runs, because that method returns early without
  // it.
  app_ = app;
  schemes_ = hostkit::configured_schemes(settings);
  handle_command_line(platform::command_line_args());
  return {};
}

void DeepLinkPlugin::handle_command_line(const std::vector<std::string>& args) {
  if (!schemes_ || !app_) return;
  const auto url = hostkit::command_line_deep_link(args, *schemes_);
  if (!url) return;
  {
    // The lock covers only the store, so emit runs without holding it.
    std::lock_guard lock(mutex_);
    current_ = std::vector<std::string>{*url};
  }
  app_->emit(kDeepLinkEvent, hostkit::compact_json_list({*url}));
}

util::Status DeepLinkPlugin::register_all() const {
  // Before setup, or without settings, there is nothing to register, and that counts as success.
  if (!schemes_ || !app_) return {};
  for (const auto& scheme : *schemes_) {
    if (auto status = platform::register_url_scheme(scheme, app_->config().identifier); !status)
      return status;
  }
  return {};
}

std::optional<std::vector<std::string>> DeepLinkPlugin::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool DeepLinkPlugin::handle_command(AppHandle&, const std::string& command,
                                    InvokeRequest& request) {
  if (command != "get_current") return false;
  const auto urls = current();
  // With no link yet the answer is JSON null; otherwise it is an array of URL texts.
  request.responder.resolve(urls ? nlohmann::json(*urls) : nlohmann::json(nullptr));
  return true;
}

}  // namespace hostkit
