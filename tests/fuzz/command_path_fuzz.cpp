// Feeds page-command requests through the channel's request parser and then
// the argument readers of the commands: the shell's built-in groups (against
// scripted windows), the host's lx_set_background, and the plugins' readers.
// Input: one flag byte (bit 0: raw bytes instead of JSON), the command name,
// a line feed, the body. Every request must end with exactly one answer,
// written as JSON text. The requests run on a thread with a small stack, so
// recursion on page data without a bound fails within the fuzzer's input
// sizes instead of needing megabytes of nesting.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "host/src/invoke_handler.hpp"
#include "shell/builtin/builtin_context.hpp"
#include "shell/ipc_protocol.hpp"
#include "shell/plugins/dialog/message_args.hpp"
#include "shell/plugins/opener/opener_args.hpp"
#include "shell/plugins/updater/check.hpp"
#include "tests/shell/fake_window.hpp"

namespace {

using hostkit::SchemeRequest;
using hostkit::SchemeResponse;

const std::string kKey = "0123456789abcdefghij";
constexpr size_t kStack = 512 * 1024;

class ScriptedApp : public hostkit::BuiltinContext {
 public:
  ScriptedApp() { package.version = util::Semver::parse("0.3.1-beta").value(); }

  std::shared_ptr<test::FakeWindow> main = std::make_shared<test::FakeWindow>("main");
  manifest::PackageInfo package;
  manifest::AppConfig app_config;
  hostkit::PageEvents events;

  std::shared_ptr<hostkit::Window> window(const std::string& label) override {
    return label == "main" ? main : nullptr;
  }
  std::vector<std::shared_ptr<hostkit::Window>> windows() override { return {main}; }
  const manifest::PackageInfo& package_info() const override { return package; }
  const manifest::AppConfig& config() const override { return app_config; }
  hostkit::PageEvents& page_events() override { return events; }
  void eval(const std::string&, const std::string&) override {}
  // The program writes the payload out for the host's own listeners.
  void emit_to_host(const std::string&, const nlohmann::json& payload) override {
    (void)payload.dump();
  }
  bool close_resource(const std::string&, uint32_t) override { return false; }
};

// An answer is JSON text, or raw bytes for a binary answer.
void check_answer(const SchemeResponse& response) {
  if (response.content_type != hostkit::kJsonType) return;
  if (!nlohmann::json::accept(response.body.begin(), response.body.end())) __builtin_trap();
}

void run_command(hostkit::InvokeRequest& request, ScriptedApp& app) {
  if (auto plugin = hostkit::split_plugin_command(request.command)) {
    if (hostkit::handle_builtin_command(app, plugin->group, plugin->command, request)) return;
  }
  const bool taken =
      host::dispatch_host_command(request, app.main.get(), [](hostkit::InvokeRequest&&) {});
  if (!taken) request.responder.reject("Command " + request.command + " not found");
}

// The plugins' readers take any body; they must answer, never fail.
void read_plugin_arguments(const hostkit::InvokeRequest& request) {
  (void)hostkit::read_message_args(request);
  (void)hostkit::read_open_url_args(request.body);
  (void)hostkit::read_reveal_args(request.body);
  if (request.body.is_json()) (void)hostkit::parse_check_args(request.body.json());
}

void run_request(bool raw, std::string_view rest) {
  const size_t line_end = rest.find('\n');
  if (line_end == std::string_view::npos) return;

  SchemeRequest source;
  source.method = "POST";
  source.url = hostkit::kIpcBase + std::string(rest.substr(0, line_end));
  source.headers["Content-Type"] = raw ? hostkit::kBytesType : hostkit::kJsonType;
  source.headers["Hostkit-Invoke-Key"] = kKey;
  source.headers["Origin"] = hostkit::kAssetOrigin;
  source.body.assign(rest.begin() + line_end + 1, rest.end());
  source.webview_label = "main";
  source.window_label = "main";
  source.page_url = "hostkit://localhost/index.html";

  auto outcome = hostkit::parse_ipc_request(std::move(source), kKey);
  if (auto* refusal = std::get_if<SchemeResponse>(&outcome)) {
    check_answer(*refusal);
    return;
  }
  int answers = 0;
  {
    ScriptedApp app;
    auto request = hostkit::make_invoke_request(
        std::get<hostkit::ParsedCommand>(std::move(outcome)), source,
        [&answers](bool ok, nlohmann::json value) {
          ++answers;
          check_answer(hostkit::format_answer(ok, std::move(value), ""));
        });
    read_plugin_arguments(request);
    run_command(request, app);
  }
  if (answers != 1) __builtin_trap();
}

// One long-lived thread with a small stack runs every request (a thread per
// request would cost more than the request); the fuzzer's thread hands each
// one over and waits for it.
class SmallStackWorker {
 public:
  explicit SmallStackWorker(size_t stack_size) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread;
    if (pthread_create(&thread, &attr, &SmallStackWorker::loop, this) != 0) std::abort();
    pthread_attr_destroy(&attr);
    pthread_detach(thread);
  }

  void run(const std::function<void()>& job) {
    std::unique_lock lock(mutex_);
    job_ = &job;
    changed_.notify_all();
    changed_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  static void* loop(void* self) {
    auto* worker = static_cast<SmallStackWorker*>(self);
    std::unique_lock lock(worker->mutex_);
    while (true) {
      worker->changed_.wait(lock, [worker] { return worker->job_ != nullptr; });
      (*worker->job_)();
      worker->job_ = nullptr;
      worker->changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* job_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Never destroyed: the thread waits on it until the process ends.
  static auto* worker = new SmallStackWorker(kStack);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  worker->run([&] { run_request(data[0] & 1, rest); });
  return 0;
}
