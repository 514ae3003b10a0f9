#pragma once
// What the shell's built-in command groups need from the application,
// through a small interface so the groups work (and are tested) without it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/app_config.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/invoke.hpp"
#include "shell/page_events.hpp"
#include "shell/window.hpp"

namespace hostkit {

// The version of this application shell, as plugin:app|hostkit_version tells it.
inline constexpr char kHostkitVersion[] = "1.0.0";

class BuiltinContext {
 public:
  virtual ~BuiltinContext() = default;

  virtual std::shared_ptr<Window> window(const std::string& label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  // A web view by its label; by default found among the windows' web views.
  virtual std::shared_ptr<Webview> webview(const std::string& label);

  virtual const manifest::PackageInfo& package_info() const = 0;
  virtual const manifest::AppConfig& config() const = 0;

  virtual PageEvents& page_events() = 0;
  // Runs a script in a web view without waiting.
  virtual void eval(const std::string& webview_label, const std::string& script) = 0;
  // The page emitted an event: the shell's own listeners hear it too.
  virtual void emit_to_host(const std::string& event, const nlohmann::json& payload) {}

  // Closes a resource of a web view's table; false when there is no such id.
  virtual bool close_resource(const std::string& webview_label, uint32_t id) = 0;
};

// Carries out `plugin:<group>|<command>` when `group` is one of the shell's
// built-in groups (path, event, window, webview, app, resources, image,
// menu) and answers the request. False for any other group: the caller then
// answers "plugin {group} not found" or hands it to a plugin.
bool handle_builtin_command(BuiltinContext& context, const std::string& group,
                            const std::string& command, InvokeRequest& request);

}  // namespace hostkit
