// The updater's page commands wait on the network on the blocking pool: with
// more checks hanging on a server than the runtime has workers, other tasks
// still run.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/plugins/updater/updater_plugin.hpp"
#include "shell/runtime.hpp"
#include "tests/shell/plugins/updater/server_fixture.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

using nlohmann::json;
using namespace updater_test;
using test_files::ScratchFolder;

// Collects the answers of many requests.
class Answers {
 public:
  // Each responder appends its (ok, value) pair under the mutex and wakes wait_for. The responders
  // capture this, so the Answers object must outlive every request holding one.
  hostkit::InvokeResponder responder() {
    return hostkit::InvokeResponder([this](bool ok, json value) {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(value)});
      changed_.notify_all();
    });
  }
  // Returns false if fewer than count answers arrived within limit. The predicate makes spurious
  // wakeups harmless.
  bool wait_for(size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return answers_.size() >= count; });
  }
  // Returns a copy taken under the lock, so the caller can iterate it while late answers still
  // arrive.
  std::vector<std::pair<bool, json>> taken() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<bool, json>> answers_;
};

class UpdaterPluginThreads : public ServerTest {};

TEST_F(UpdaterPluginThreads, HangingChecksLeaveTheWorkersFree) {
  // A server of its own, so ending it ends the hanging requests.
  ScratchFolder dir;
  auto server = std::make_unique<HttpsServer>(*pki_, dir.path());
  // The route is set to stall, so each check waits on this server until the server ends.
  server->set_routes({{"/latest.json", {{"status", 200}, {"stall", "head"}}}});

  manifest::AppManifest manifest;
  manifest.package_info.version = *util::Semver::parse("0.3.1-beta");
  auto plugin = std::make_unique<hostkit::UpdaterPlugin>(pki_->ca_cert.string());
  auto* updater = plugin.get();
  std::vector<std::unique_ptr<hostkit::Plugin>> plugins;
  plugins.push_back(std::move(plugin));
  hostkit::AppHandle app(
      std::make_shared<hostkit::AppCore>(std::move(manifest), std::move(plugins)));
  ASSERT_TRUE(
      updater->setup(app, {{"endpoints", {server->url("/latest.json")}}, {"pubkey", "unused"}}));

  Answers answers;
  // This uses two more checks than hardware threads. If the workers numbered that count and each
  // waiting check held one, every worker would be taken.
  const size_t checks = std::thread::hardware_concurrency() + 2;
  for (size_t i = 0; i < checks; ++i) {
    hostkit::InvokeRequest request;
    request.command = "plugin:updater|check";
    request.body.value = json::object();
    request.webview_label = "main";
    request.responder = answers.responder();
    // True here only means the command was accepted; the answer comes later through the responder.
    ASSERT_TRUE(updater->handle_command(app, "check", request));
  }

  std::promise<void> ran;
  // This trivial task can finish within the limit only if the waiting checks leave a worker free.
  app.runtime().spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the workers are held by the checks";

  // Ending the server breaks every stalled request, so each check must answer, and every answer
  // must be an error.
  server.reset();
  ASSERT_TRUE(answers.wait_for(checks, std::chrono::seconds(120)));
  for (const auto& [ok, value] : answers.taken()) EXPECT_FALSE(ok) << value;
}

}  // namespace
