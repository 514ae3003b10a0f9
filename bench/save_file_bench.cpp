// A 200 MB page download saved through lx_save_file, with the dialog answered
// by a stand-in: how long it takes next to dd writing the same bytes to the
// same disk, and how much memory it takes on top of a body already held.
//
//   save_file_bench [folder [runs]]   (default: the system's temporary folder, 5)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "bench/figure.hpp"
#include "bench/fixed_choice_dialogs.hpp"
#include "bench/process_memory.hpp"
#include "host/src/save_file.hpp"
#include "shell/app_core.hpp"
#include "tests/support/stand_in_gui.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr size_t kBodySize = 200 * kMegabyte;
constexpr uint8_t kBodyByte = 0x5A;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same bytes, kept where reading them costs next to nothing (memory-backed
// /dev/shm when there is one), written by dd to the same folder and flushed.
fs::path write_dd_source(const fs::path& folder, size_t size, uint8_t byte) {
  const fs::path shm = "/dev/shm";
  const fs::path source = (fs::is_directory(shm) ? shm : folder) / "lorivex-save-bench-src.bin";
  std::ofstream out(source, std::ios::binary | std::ios::trunc);
  const std::string block(kMegabyte, static_cast<char>(byte));
  for (size_t written = 0; written < size; written += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  return source;
}

double time_dd(const fs::path& source, const fs::path& file) {
  const std::string command =
      "dd if='" + source.string() + "' of='" + file.string() + "' bs=1M conv=fsync status=none";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double elapsed = seconds_since(start);
  fs::remove(file);
  if (status != 0) {
    std::fprintf(stderr, "dd failed\n");
    std::exit(1);
  }
  return elapsed;
}

struct SaveRun {
  double seconds = 0;
  double extra_mb = -1;  // peak RSS above the start; negative when unknown
};

// One save of a fresh body through lx_save_file; the dialog stand-in names `target`.
SaveRun save_once(hostkit::AppHandle& app, const fs::path& target) {
  // The page's body as the channel hands it over, every page touched.
  hostkit::InvokeRequest request;
  request.command = "lx_save_file";
  request.body.value = hostkit::Bytes(kBodySize, kBodyByte);
  request.headers["x-lx-filename"] = "long-image.png";
  std::promise<std::pair<bool, std::string>> answer;
  request.responder = hostkit::InvokeResponder([&](bool ok, nlohmann::json value) {
    answer.set_value({ok, value.dump()});
  });

  const bool peak_known = bench::reset_peak_rss();
  const long rss_before_kb = bench::status_kib("VmRSS");
  const auto start = Clock::now();
  host::start_lx_save_file(app, std::move(request));
  const auto [ok, value] = answer.get_future().get();
  SaveRun run;
  run.seconds = seconds_since(start);
  if (peak_known) run.extra_mb = (bench::status_kib("VmHWM") - rss_before_kb) / 1024.0;
  if (!ok || value != "true" || fs::file_size(target) != kBodySize) {
    std::fprintf(stderr, "save failed: %s\n", value.c_str());
    std::exit(1);
  }
  fs::remove(target);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path target = folder / "lorivex-save-bench.png";
  const fs::path dd_target = folder / "lorivex-save-bench-dd.bin";

  bench::FixedChoiceDialogs dialogs(target);
  hostkit::AppHandle app(std::make_shared<hostkit::AppCore>(
      manifest::AppManifest{}, std::make_unique<test_support::StandInGui>(dialogs),
      std::vector<std::unique_ptr<hostkit::Plugin>>{}));
  app.runtime();  // started before measuring
  const fs::path dd_source = write_dd_source(folder, kBodySize, kBodyByte);

  // Saves and dd take turns, each first every other run, so that both meet
  // the same state of the disk.
  std::vector<double> save_ms, dd_ms, save_extra_mb;
  for (int run = 0; run < runs; ++run) {
    const auto save = [&] {
      const SaveRun one = save_once(app, target);
      save_ms.push_back(one.seconds * 1000);
      if (one.extra_mb >= 0) save_extra_mb.push_back(one.extra_mb);
    };
    if (run % 2 == 1) dd_ms.push_back(time_dd(dd_source, dd_target) * 1000);
    save();
    if (run % 2 == 0) dd_ms.push_back(time_dd(dd_source, dd_target) * 1000);
  }
  fs::remove(dd_source);

  const double body_mb = static_cast<double>(kBodySize) / kMegabyte;
  const auto save = bench::spread_of(save_ms), dd = bench::spread_of(dd_ms);
  const auto ratio = bench::spread_of(bench::ratios(save_ms, dd_ms));
  std::printf("body                     %.0f MB, %d runs (min / median / max)\n", body_mb, runs);
  std::printf("lx_save_file             %.0f / %.0f / %.0f ms\n", save.min, save.median, save.max);
  std::printf("dd bs=1M conv=fsync      %.0f / %.0f / %.0f ms\n", dd.min, dd.median, dd.max);
  std::printf("ratio save / dd          %.2f / %.2f / %.2f (target <= 1.5)\n", ratio.min,
              ratio.median, ratio.max);
  // The body here is made before the save starts, so this leaves out the
  // channel's own copy of it; the command channel benchmark measures the
  // save end to end, from the page.
  if (!save_extra_mb.empty()) {
    const auto extra = bench::spread_of(save_extra_mb);
    std::printf("peak extra RSS of the save alone, the body already held: %.1f / %.1f / %.1f MB\n",
                extra.min, extra.median, extra.max);
  } else {
    std::printf("peak extra RSS unknown (/proc/self/clear_refs not writable)\n");
  }
  bench::print_figure({"lx_save_file of 200 MB, stand-in dialog", "ms", save_ms,
                       "dd of the same bytes, conv=fsync", dd_ms, bench::ratios(save_ms, dd_ms),
                       1.5});
  return 0;
}
