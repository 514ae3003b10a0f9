// Time to build the application manifest from the compiled-in table, the
// work the program does on its manifest thread before the shell starts: the
// first call in a fresh process (what a start pays: cold caches, the icon
// decoded for the first time) beside the warm loop in this one.
//   manifest_build_bench [samples]   (default 9)
//   manifest_build_bench --first     one first call, its milliseconds on stdout

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/figure.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/program_icon.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double build_once_ms() {
  const auto start = Clock::now();
  // The program loads its icon on the same thread, just before.
  auto built =
      manifest::build_app_manifest(manifest::program_asset_table(), platform::load_program_icon());
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!built) {
    std::fprintf(stderr, "build_app_manifest failed: %s\n", built.error_message().c_str());
    std::exit(1);
  }
  return ms;
}

// The first call in a fresh process of this program.
double first_call_ms(const char* self) {
  const std::string command = "'" + std::string(self) + "' --first";
  FILE* pipe = ::popen(command.c_str(), "r");
  double ms = -1;
  if (pipe) {
    if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
    ::pclose(pipe);
  }
  if (ms < 0) {
    std::fprintf(stderr, "the first-call process gave no figure\n");
    std::exit(1);
  }
  return ms;
}

// Mean of one call in a loop of 20, after 5 calls to warm up.
double warm_call_ms() {
  for (int i = 0; i < 5; ++i) build_once_ms();
  double total = 0;
  for (int i = 0; i < 20; ++i) total += build_once_ms();
  return total / 20;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--first") {
    std::printf("%.6f\n", build_once_ms());
    return 0;
  }
  const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // A fresh process and the warm loop take turns, so both meet the same load.
  std::vector<double> first, warm;
  for (int i = 0; i < samples; ++i) {
    first.push_back(first_call_ms(argv[0]));
    warm.push_back(warm_call_ms());
  }
  const auto f = bench::spread_of(first), w = bench::spread_of(warm);
  const auto r = bench::spread_of(bench::ratios(first, warm));
  std::printf("build_app_manifest, %d samples (min / median / max)\n", samples);
  std::printf("first call in a fresh process  %.2f / %.2f / %.2f ms\n", f.min, f.median, f.max);
  std::printf("warm loop, per call            %.3f / %.3f / %.3f ms\n", w.min, w.median, w.max);
  std::printf("ratio first / warm             %.1f / %.1f / %.1f (no target set)\n", r.min,
              r.median, r.max);
  bench::print_figure({"build_app_manifest, first call in a process", "ms", first, "the warm loop",
                       warm, bench::ratios(first, warm), 0});
  return 0;
}
