// A 200 MB page download saved through lx_save_file, with the dialog answered
// by a stand-in: how much memory the save takes on top of the page's body,
// and how long it takes next to dd writing the same bytes to the same disk.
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
#include "host/src/save_file.hpp"
#include "shell/app_core.hpp"
#include "shell/dialogs.hpp"
#include "tests/support/stand_in_gui.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr size_t kBodySize = 200 * kMegabyte;
constexpr uint8_t kBodyByte = 0x5A;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Starts the peak (VmHWM) afresh from the current RSS.
bool reset_peak_rss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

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

  const bool peak_known = reset_peak_rss();
  const long rss_before_kb = status_kb("VmRSS");
  const auto start = Clock::now();
  host::start_lx_save_file(app, std::move(request));
  const auto [ok, value] = answer.get_future().get();
  SaveRun run;
  run.seconds = seconds_since(start);
  if (peak_known) run.extra_mb = (status_kb("VmHWM") - rss_before_kb) / 1024.0;
  if (!ok || value != "true" || fs::file_size(target) != kBodySize) {
    std::fprintf(stderr, "save failed: %s\n", value.c_str());
    std::exit(1);
  }
  fs::remove(target);
  return run;
}

// Answers every save dialog with one file.
class FixedChoice final : public hostkit::Dialogs {
 public:
  explicit FixedChoice(fs::path target) : target_(std::move(target)) {}
  util::Result<std::string> show_message_dialog(const hostkit::MessageDialogRequest&) override {
    return util::make_error("no message dialogs here");
  }
  std::optional<hostkit::DialogChoice> show_save_dialog(
      const hostkit::SaveDialogRequest&) override {
    return hostkit::DialogChoice{hostkit::DialogChoice::Kind::Path, target_.string()};
  }

 private:
  fs::path target_;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path target = folder / "lorivex-save-bench.png";
  const fs::path dd_target = folder / "lorivex-save-bench-dd.bin";

  FixedChoice dialogs(target);
  hostkit::AppHandle app(std::make_shared<hostkit::AppCore>(
      manifest::AppManifest{}, std::make_unique<test_support::StandInGui>(dialogs),
      std::vector<std::unique_ptr<hostkit::Plugin>>{}));
  app.runtime();  // started before measuring
  const fs::path dd_source = write_dd_source(folder, kBodySize, kBodyByte);

  // Saves and dd take turns so that both meet the same state of the disk.
  std::vector<double> save_seconds, dd_seconds;
  double peak_extra_mb = -1;
  for (int run = 0; run < runs; ++run) {
    const SaveRun save = save_once(app, target);
    save_seconds.push_back(save.seconds);
    peak_extra_mb = std::max(peak_extra_mb, save.extra_mb);
    dd_seconds.push_back(time_dd(dd_source, dd_target));
  }
  fs::remove(dd_source);

  const double body_mb = static_cast<double>(kBodySize) / kMegabyte;
  const double save_s = bench::median(save_seconds), dd_s = bench::median(dd_seconds);
  std::printf("body                     %.0f MB, %d runs (medians)\n", body_mb, runs);
  if (peak_extra_mb >= 0)
    std::printf("peak extra RSS           %.1f MB (%.2fx the body)\n", peak_extra_mb,
                peak_extra_mb / body_mb);
  else
    std::printf("peak extra RSS           unknown (/proc/self/clear_refs not writable)\n");
  std::printf("lx_save_file             %.3f s (%.0f MB/s)\n", save_s, body_mb / save_s);
  std::printf("dd bs=1M conv=fsync      %.3f s (%.0f MB/s)\n", dd_s, body_mb / dd_s);
  std::printf("ratio save / dd          %.2f\n", save_s / dd_s);
  bench::print_figure({"lx_save_file of 200 MB, stand-in dialog", save_s * 1000, "ms",
                       "dd of the same bytes, conv=fsync", dd_s * 1000, save_s / dd_s, 1.5});
  if (peak_extra_mb >= 0)
    bench::print_figure({"peak extra memory of that save", peak_extra_mb, "MiB", "the body",
                         body_mb, peak_extra_mb / body_mb, 1.2});
  return 0;
}
