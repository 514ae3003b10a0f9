// Page -> host -> page round trip of a small command and the move of a 50 MB
// raw body into the host, through our command channel and, in the same run,
// through the bare WebKitGTK reference (bare_webview). Prints both figures
// and the ratios. Starts its own virtual displays (xvfb-run).
//   ipc_bench [rounds]   both programs side by side each round, medians of the rounds
//   ipc_bench --ours     one measurement of ours, as a JSON line

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/gtk/gtk_gui.hpp"
#include "bench/figure.hpp"
#include "bench/ipc_bench_script.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/program_icon.hpp"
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
  hostkit::Builder builder(gtk::create_gui);
  builder.invoke_handler(bench_invoke_handler);
  auto app = builder.build(
      manifest::build_app_manifest(manifest::ipc_bench_assets(), platform::load_program_icon())
          .value());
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

// A program started now that prints its figures as the first line of its output.
FILE* start(const std::string& command) { return ::popen(command.c_str(), "r"); }

nlohmann::json read_figures(FILE* pipe, const std::string& name) {
  if (!pipe) return {{"error", "could not start " + name}};
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  const auto line = output.substr(0, output.find('\n'));
  auto value = nlohmann::json::parse(line, nullptr, false);
  return value.is_discarded() ? nlohmann::json{{"error", output}} : value;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

int main(int argc, char** argv) {
  // One measurement of ours in this process (the child of a round).
  if (argc > 1 && std::string(argv[1]) == "--ours") {
    std::printf("%s\n", measure_ours().dump().c_str());
    return 0;
  }
  // Latency on a shared virtual machine drifts by 2x over seconds, so in
  // each round the two programs run side by side, each in a fresh process
  // with its own display, and meet the same machine state; the figures are
  // the medians of the rounds and of the rounds' ratios.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // Each on a virtual display of its own (the searches start apart so the
  // two never pick the same number).
  const std::string display = "xvfb-run -a -s '-screen 0 1920x1080x24' -n ";
  const std::string ours_command = display + "90 " + quoted(argv[0]) + " --ours 2>/dev/null";
  const std::string bare_command = display + "110 " + quoted(LORIVEX_BARE_WEBVIEW) + " " +
                                   quoted(LORIVEX_BENCH_PAGE) + " 2>/dev/null";
  std::vector<double> ours_small, bare_small, ours_raw, bare_raw, small_ratio, raw_ratio;
  for (int round = 0; round < rounds; ++round) {
    FILE* ours_pipe = start(ours_command);
    FILE* bare_pipe = start(bare_command);
    const auto ours = read_figures(ours_pipe, "ours");
    const auto bare = read_figures(bare_pipe, "the bare reference");
    if (ours.contains("error") || bare.contains("error")) {
      std::fprintf(stderr, "ours: %s\nbare: %s\n", ours.dump().c_str(), bare.dump().c_str());
      return 1;
    }
    ours_small.push_back(ours["small_us"]);
    bare_small.push_back(bare["small_us"]);
    ours_raw.push_back(ours["raw_ms"]);
    bare_raw.push_back(bare["raw_ms"]);
    small_ratio.push_back(ours_small.back() / bare_small.back());
    raw_ratio.push_back(ours_raw.back() / bare_raw.back());
    std::printf("round %d: small ours %.0f us, bare %.0f us; 50 MB ours %.0f ms, bare %.0f ms\n",
                round + 1, ours_small.back(), bare_small.back(), ours_raw.back(), bare_raw.back());
    std::fflush(stdout);
  }
  const double os = bench::median(ours_small), bs = bench::median(bare_small);
  const double orw = bench::median(ours_raw), brw = bench::median(bare_raw);
  const auto [small_min, small_max] = std::minmax_element(small_ratio.begin(), small_ratio.end());
  const auto [raw_min, raw_max] = std::minmax_element(raw_ratio.begin(), raw_ratio.end());
  std::printf(
      "small command round trip (median of %d rounds): ours %.1f us, bare %.1f us, ratio min / "
      "median / max %.2f / %.2f / %.2f (target <= 1.0)\n",
      rounds, os, bs, *small_min, bench::median(small_ratio), *small_max);
  std::printf(
      "50 MB raw body into the host (median of %d rounds): ours %.1f ms, bare %.1f ms, ratio min "
      "/ median / max %.2f / %.2f / %.2f (target <= 1.25)\n",
      rounds, orw, brw, *raw_min, bench::median(raw_ratio), *raw_max);
  const std::string bare = "bare WebKitGTK scheme handler";
  bench::print_figure(
      {"small command round trip", os, "us", bare, bs, bench::median(small_ratio), 1.0});
  bench::print_figure(
      {"50 MB raw body into the host", orw, "ms", bare, brw, bench::median(raw_ratio), 1.25});
  return 0;
}
