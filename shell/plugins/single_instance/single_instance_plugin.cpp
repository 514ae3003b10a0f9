/*
 * Keeps the program to one instance per identifier. setup tries to take the instance lock, passing
 * a receiver and a post function that runs tasks through run_on_main. If the lock is won, it is
 * kept as an app resource, and hand-overs are decoded and passed to the callback. A later launch
 * instead encodes its working directory and command line, sends them to the first instance, cleans
 * up and exits with 0 inside setup.
 */
#include "shell/plugins/single_instance/single_instance_plugin.hpp"

#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "shell/app.hpp"
#include "shell/resource_table.hpp"

namespace hostkit {
namespace {

// The instance lock as a resource, so the shell's clean-up before exit
// releases it.
class InstanceLockResource final : public Resource {
 public:
  explicit InstanceLockResource(std::unique_ptr<platform::InstanceLock> lock)
      : lock_(std::move(lock)) {}

 private:
  std::unique_ptr<platform::InstanceLock> lock_;
};

}  // namespace

util::Status SingleInstancePlugin::setup(AppHandle& app, const nlohmann::json&) {
  const std::string& identifier = app.config().identifier;
  AppHandle handle = app;
  // The receiver holds copies of the handle and the callback, so it does not depend on this plugin
  // object; undecodable messages and an empty callback are ignored.
  auto receiver = [handle, callback = callback_](const platform::HandoverMessage& message) mutable {
    platform::HandedOverCommandLine decoded;
    if (!platform::decode_handover_message(message, decoded)) return;
    if (callback) callback(handle, std::move(decoded.args), std::move(decoded.working_directory));
  };
  auto post = [handle](std::function<void()> task) { handle.run_on_main(std::move(task)); };
  auto decision = platform::acquire_single_instance(identifier, receiver, post);
  // On this path setup never returns: the hand-over is sent, the shell's clean-up runs, and
  // exit_now ends the process.
  if (!decision.first) {
    const std::string payload = platform::encode_handover_payload(platform::current_dir_utf8(),
                                                                  platform::command_line_args());
    platform::hand_over_to_first_instance(identifier, {platform::kHandoverDataId, payload});
    app.cleanup_before_exit();
    platform::exit_now(0);
  }
  // A lock is stored only if one was returned, so the shell's clean-up can release it.
  if (decision.lock) {
    app.app_resources().add(std::make_shared<InstanceLockResource>(std::move(decision.lock)));
  }
  return {};
}

}  // namespace hostkit
