// Page -> host -> page round trip of a small command and the move of a 50 MB
// raw body into the host, through our command channel and through the bare
// WebKitGTK reference (bare_webview), which runs its web process sandboxed
// as the program does. Also a 200 MB lx_save_file end to end from the page:
// the host's peak memory over the body, the channel's own copy included.
// Starts its own virtual displays (xvfb-run).
//   ipc_bench [rounds]   the two programs one after the other in each round
//   ipc_bench --ours     one measurement of ours, as a JSON line

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/gtk/gtk_gui.hpp"
#include "bench/figure.hpp"
#include "bench/fixed_choice_dialogs.hpp"
#include "bench/ipc_bench_script.hpp"
#include "bench/process_memory.hpp"
#include "host/src/save_file.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/program_icon.hpp"
#include "shell/builder.hpp"
#include "tests/support/webview_eval.hpp"

namespace manifest {
const EmbeddedAssetTable& ipc_bench_assets();
}

namespace {

namespace fs = std::filesystem;

constexpr size_t kSaveBytes = 200u * 1024 * 1024;

// Where the raw bodies land on our side: the size is all the page gets back.
// Saves go to the host's own command.
bool bench_invoke_handler(hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  if (request.command == host::kSaveFileCommand) {
    host::start_lx_save_file(app, std::move(request));
    return true;
  }
  if (request.command != "bench_sink") return false;
  request.responder.resolve(
      {{"size", request.body.is_raw() ? request.body.raw().size() : size_t{0}}});
  return true;
}

// The GTK back end with the save dialog answered by a fixed choice.
class GtkWithFixedSaveChoice final : public hostkit::Gui {
 public:
  GtkWithFixedSaveChoice(std::unique_ptr<hostkit::Gui> gtk, fs::path target)
      : gtk_(std::move(gtk)), dialogs_(std::move(target)) {}
  void set_events(hostkit::GuiEvents events) override { gtk_->set_events(std::move(events)); }
  void register_scheme(const std::string& scheme, hostkit::SchemeHandler handler) override {
    gtk_->register_scheme(scheme, std::move(handler));
  }
  util::Result<std::shared_ptr<hostkit::Window>> create_window(
      const manifest::WindowSettings& settings, const hostkit::WebviewOptions& options) override {
    return gtk_->create_window(settings, options);
  }
  int run() override { return gtk_->run(); }
  void quit(int code) override { gtk_->quit(code); }
  void post(std::function<void()> task) override { gtk_->post(std::move(task)); }
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    gtk_->post_after(delay, std::move(task));
  }
  bool on_main_thread() const override { return gtk_->on_main_thread(); }
  hostkit::Dialogs& dialogs() override { return dialogs_; }

 private:
  std::unique_ptr<hostkit::Gui> gtk_;
  bench::FixedChoiceDialogs dialogs_;
};

// One save of kSaveBytes from the page; the host's peak RSS over what it
// held before the page sent the body, in MiB (the body made in the page
// first, so only the host's own memory counts). A JSON error on failure.
nlohmann::json measure_save(hostkit::Webview& webview, const fs::path& target) {
  const std::string prepare = "window.__saveBody = new Uint8Array(" + std::to_string(kSaveBytes) +
                              ");\nfor (let i = 0; i < __saveBody.length; i += 4096) "
                              "__saveBody[i] = i & 255;\nreturn true;";
  if (testing_support::eval_in_page(webview, prepare, std::chrono::minutes(1)) != "true")
    return {{"error", "the page could not make the body"}};
  const bool peak_known = bench::reset_peak_rss();
  const long before_kib = bench::status_kib("VmRSS");
  const std::string answer = testing_support::eval_in_page(
      webview,
      "const start = performance.now();\n"
      "const ok = await window.__HOSTKIT_INTERNALS__.invoke('lx_save_file', window.__saveBody, "
      "{headers: {'x-lx-filename': 'long-image.png'}});\n"
      "delete window.__saveBody;\n"
      "return {ok, ms: performance.now() - start};",
      std::chrono::minutes(5));
  const long peak_kib = bench::status_kib("VmHWM");
  auto result = nlohmann::json::parse(answer, nullptr, false);
  std::error_code ignored;
  const auto written = fs::file_size(target, ignored);
  fs::remove(target, ignored);
  if (result.is_discarded() || result.value("ok", false) != true || written != kSaveBytes)
    return {{"error", "save failed: " + answer}};
  if (!peak_known || before_kib < 0 || peak_kib < 0) return {{"save_ms", result["ms"]}};
  return {{"save_ms", result["ms"]}, {"save_peak_mib", (peak_kib - before_kib) / 1024.0}};
}

nlohmann::json measure_ours() {
  const char* home = std::getenv("HOME");
  const fs::path target = fs::path(home ? home : "/tmp") / "lorivex-ipc-bench-save.png";
  hostkit::Builder builder(
      [&](const std::string& identifier) -> util::Result<std::unique_ptr<hostkit::Gui>> {
        auto gtk = gtk::create_gui(identifier);
        if (!gtk) return gtk.error();
        return std::unique_ptr<hostkit::Gui>(
            std::make_unique<GtkWithFixedSaveChoice>(std::move(*gtk), target));
      });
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
      } else if (auto save = measure_save(webview, target); save.contains("error")) {
        result = save;
      } else {
        const std::string text = testing_support::eval_in_page(
            webview,
            ipc_bench::measurement_script(
                "window.__HOSTKIT_INTERNALS__.invoke('plugin:app|version')",
                "window.__HOSTKIT_INTERNALS__.invoke('bench_sink', bytes)"),
            std::chrono::minutes(5));
        result = nlohmann::json::parse(text, nullptr, false);
        if (result.is_discarded()) result = {{"error", text}};
        if (result.is_object()) result.update(save);
      }
    }
    handle.exit(0);
  });
  (void)(*app)->run_loop();
  driver.join();
  return result;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs `program` on a virtual display of its own, with a fresh home and
// fresh per-user folders (so both programs start their web data from
// nothing), and returns the first line of its output as JSON.
nlohmann::json run_one(const std::string& program, const std::string& name) {
  std::string home_template = (fs::temp_directory_path() / "lorivex-ipc-bench-XXXXXX").string();
  if (!::mkdtemp(home_template.data())) return {{"error", "no temporary folder for " + name}};
  const fs::path home = home_template;
  std::string env = "env HOME=" + quoted(home.string());
  for (const auto& [key, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                 {"XDG_DATA_HOME", "data"},
                                 {"XDG_CACHE_HOME", "cache"},
                                 {"XDG_STATE_HOME", "state"}})
    env += std::string(" ") + key + "=" + quoted((home / sub).string());
  const std::string command =
      env + " xvfb-run -a -s '-screen 0 1920x1080x24' " + program + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  nlohmann::json value = {{"error", "could not start " + name}};
  if (pipe) {
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    value = nlohmann::json::parse(output.substr(0, output.find('\n')), nullptr, false);
    if (value.is_discarded()) value = {{"error", name + ": " + output}};
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return value;
}

void print_spread_line(const char* what, const char* unit, const std::vector<double>& ours,
                       const std::vector<double>& bare, double target) {
  const auto o = bench::spread_of(ours), b = bench::spread_of(bare);
  const auto r = bench::spread_of(bench::ratios(ours, bare));
  std::printf(
      "%s (min / median / max of %zu rounds): ours %.1f / %.1f / %.1f %s, bare %.1f / %.1f / "
      "%.1f %s, ratio %.2f / %.2f / %.2f (target <= %.2f)\n",
      what, ours.size(), o.min, o.median, o.max, unit, b.min, b.median, b.max, unit, r.min,
      r.median, r.max, target);
}

}  // namespace

int main(int argc, char** argv) {
  // One measurement of ours in this process (the child of a round).
  if (argc > 1 && std::string(argv[1]) == "--ours") {
    std::printf("%s\n", measure_ours().dump().c_str());
    return 0;
  }
  // Latency on a shared machine drifts by 2x over seconds, so each round
  // runs the two programs one right after the other (never at once, so
  // neither is measured under the other's load), which goes first turning
  // from round to round; the programs are judged by the rounds' ratios.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string ours_program = quoted(argv[0]) + " --ours";
  const std::string bare_program = quoted(LORIVEX_BARE_WEBVIEW) + " " + quoted(LORIVEX_BENCH_PAGE);
  std::vector<double> ours_small, bare_small, ours_raw, bare_raw, save_peak;
  for (int round = 0; round < rounds; ++round) {
    nlohmann::json ours, bare;
    if (round % 2 == 0) {
      ours = run_one(ours_program, "ours");
      bare = run_one(bare_program, "the bare reference");
    } else {
      bare = run_one(bare_program, "the bare reference");
      ours = run_one(ours_program, "ours");
    }
    if (ours.contains("error") || bare.contains("error")) {
      std::fprintf(stderr, "ours: %s\nbare: %s\n", ours.dump().c_str(), bare.dump().c_str());
      return 1;
    }
    ours_small.push_back(ours["small_us"]);
    bare_small.push_back(bare["small_us"]);
    ours_raw.push_back(ours["raw_ms"]);
    bare_raw.push_back(bare["raw_ms"]);
    if (ours.contains("save_peak_mib")) save_peak.push_back(ours["save_peak_mib"]);
    std::printf(
        "round %d (%s first): small ours %.0f us, bare %.0f us; 50 MB ours %.0f ms, bare %.0f "
        "ms; 200 MB save from the page %.0f ms, host peak +%.0f MiB\n",
        round + 1, round % 2 == 0 ? "ours" : "bare", ours_small.back(), bare_small.back(),
        ours_raw.back(), bare_raw.back(), ours.value("save_ms", 0.0),
        ours.value("save_peak_mib", -1.0));
    std::fflush(stdout);
  }
  print_spread_line("small command round trip", "us", ours_small, bare_small, 1.0);
  print_spread_line("50 MB raw body into the host", "ms", ours_raw, bare_raw, 1.25);
  const std::string bare = "bare WebKitGTK scheme handler, sandboxed";
  bench::print_figure({"small command round trip", "us", ours_small, bare, bare_small,
                       bench::ratios(ours_small, bare_small), 1.0});
  bench::print_figure({"50 MB raw body into the host", "ms", ours_raw, bare, bare_raw,
                       bench::ratios(ours_raw, bare_raw), 1.25});
  if (!save_peak.empty()) {
    // The body must be held once on the host's side; the target allows a
    // fifth more for everything else.
    const double body_mib = static_cast<double>(kSaveBytes) / (1024 * 1024);
    std::vector<double> bodies(save_peak.size(), body_mib);
    const auto peak = bench::spread_of(save_peak);
    std::printf(
        "200 MB lx_save_file from the page, host's peak RSS over its start: %.0f / %.0f / %.0f "
        "MiB, %.2f / %.2f / %.2f x the body (target <= 1.2)\n",
        peak.min, peak.median, peak.max, peak.min / body_mib, peak.median / body_mib,
        peak.max / body_mib);
    bench::print_figure({"peak memory of a 200 MB save from the page, channel included", "MiB",
                         save_peak, "the body", bodies, bench::ratios(save_peak, bodies), 1.2});
  } else {
    std::printf("the host's peak memory is unknown (/proc/self/clear_refs not writable)\n");
  }
  return 0;
}
