// Page -> host -> page round trip of a small command and the move of a 50 MB
// raw body into the host, through our command channel and, in the same run,
// through the bare WebKitGTK reference (bare_webview). Prints both figures
// and the ratios. Needs a display (run it with ipc_bench.sh).

#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "bench/ipc_bench_script.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/builder.hpp"
#include "tests/support/webview_eval.hpp"

namespace manifest {
const EmbeddedAssetTable& ipc_bench_assets();
}

namespace {

// Where the raw bodies land on our side: the size is all the page gets back.
bool bench_invoke_handler(hostkit::AppHandle&, hostkit::InvokeRequest& request) {
  if (request.command != "bench_sink") return false;
  request.responder.resolve(
      {{"size", request.body.is_raw() ? request.body.raw().size() : size_t{0}}});
  return true;
}

nlohmann::json measure_ours() {
  hostkit::Builder builder;
  builder.invoke_handler(bench_invoke_handler);
  auto app = builder.build(manifest::build_app_manifest(manifest::ipc_bench_assets()));
  if (!app) return {{"error", app.error_message()}};
  auto handle = (*app)->handle();
  nlohmann::json result;
  std::thread driver([&] {
    std::shared_ptr<hostkit::Window> window;
    for (int i = 0; i < 400 && !(window = handle.get_window("main")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!window) {
      result = {{"error", "main was not created"}};
    } else {
      (void)window->show();
      auto& webview = *window->webview();
      if (!testing_support::wait_in_page(
              webview, "document.readyState === 'complete' && !!window.__HOSTKIT_INTERNALS__")) {
        result = {{"error", "page did not load"}};
      } else {
        const std::string text = testing_support::eval_in_page(
            webview,
            ipc_bench::measurement_script(
                "window.__HOSTKIT_INTERNALS__.invoke('plugin:app|version')",
                "window.__HOSTKIT_INTERNALS__.invoke('bench_sink', bytes)"),
            std::chrono::minutes(5));
        result = nlohmann::json::parse(text, nullptr, false);
        if (result.is_discarded()) result = {{"error", text}};
      }
    }
    handle.exit(0);
  });
  (void)(*app)->run_loop();
  driver.join();
  return result;
}

nlohmann::json measure_bare() {
  const std::string command =
      std::string("'") + LORIVEX_BARE_WEBVIEW + "' '" + LORIVEX_BENCH_PAGE + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {{"error", "could not start the bare reference"}};
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  const auto line = output.substr(0, output.find('\n'));
  auto value = nlohmann::json::parse(line, nullptr, false);
  return value.is_discarded() ? nlohmann::json{{"error", output}} : value;
}

}  // namespace

int main() {
  // Ours first (the GTK loop of this process), then the reference in its own process.
  const auto ours = measure_ours();
  const auto bare = measure_bare();
  if (ours.contains("error") || bare.contains("error")) {
    std::fprintf(stderr, "ours: %s\nbare: %s\n", ours.dump().c_str(), bare.dump().c_str());
    return 1;
  }
  const double ours_small = ours["small_us"], bare_small = bare["small_us"];
  const double ours_raw = ours["raw_ms"], bare_raw = bare["raw_ms"];
  std::printf("small command round trip (median): ours %.1f us, bare %.1f us, ratio %.2f\n",
              ours_small, bare_small, ours_small / bare_small);
  std::printf("50 MB raw body into the host (median): ours %.1f ms, bare %.1f ms, ratio %.2f\n",
              ours_raw, bare_raw, ours_raw / bare_raw);
  return 0;
}
