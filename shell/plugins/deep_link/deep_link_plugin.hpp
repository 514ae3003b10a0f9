#pragma once
// The deep-link plugin: registers the configured URL schemes for the user,
// picks a deep link out of a command line, holds the current deep link and
// raises "deep-link://new-url".

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/plugin.hpp"

namespace hostkit {

inline constexpr char kDeepLinkEvent[] = "deep-link://new-url";

class DeepLinkPlugin final : public Plugin {
 public:
  std::string name() const override { return "deep-link"; }
  util::Status setup(AppHandle& app, const nlohmann::json& settings) override;
  bool handle_command(AppHandle& app, const std::string& command, InvokeRequest& request) override;

  bool is_set_up() const { return app_.has_value(); }
  // The command-line test: a single argument after the program path that is
  // an absolute URL of a configured scheme becomes the current deep link and
  // raises the event. Anything else does nothing.
  void handle_command_line(const std::vector<std::string>& args);
  // Writes the registration of every configured scheme, in order; the first
  // failure ends it.
  util::Status register_all() const;
  // A copy of the current deep link.
  std::optional<std::vector<std::string>> current() const;

 private:
  std::optional<AppHandle> app_;
  std::optional<std::vector<std::string>> schemes_;  // none: no settings
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace hostkit
