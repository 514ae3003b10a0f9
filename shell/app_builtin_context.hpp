/*
 * Declares the adapter that gives the built-in command groups their BuiltinContext. Every override
 * forwards to the AppCore it holds.
 */
#pragma once
// The built-in command groups' view of the running application.

#include <memory>

#include "shell/builtin/builtin_context.hpp"

namespace hostkit {

class AppCore;

class AppBuiltinContext final : public BuiltinContext {
 public:
  explicit AppBuiltinContext(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  std::shared_ptr<Window> window(const std::string& label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  const manifest::PackageInfo& package_info() const override;
  const manifest::AppConfig& config() const override;
  PageEvents& page_events() override;
  void eval(const std::string& webview_label, const std::string& script) override;
  void emit_to_host(const std::string& event, const nlohmann::json& payload) override;
  bool close_resource(const std::string& webview_label, uint32_t id) override;

 private:
  // Shared ownership keeps the core alive for as long as this context lives, even after other
  // holders release it.
  std::shared_ptr<AppCore> core_;
};

}  // namespace hostkit
