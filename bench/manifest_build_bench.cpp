// Time to build the application manifest from the compiled-in table, the
// work the program does on its manifest thread before the shell starts.

#include <benchmark/benchmark.h>

#include "manifest/app_manifest.hpp"
#include "platform/program_icon.hpp"

namespace {

void BM_BuildAppManifest(benchmark::State& state) {
  const auto& assets = manifest::program_asset_table();
  for (auto _ : state) {
    // The program loads its icon on the same thread, just before.
    auto built = manifest::build_app_manifest(assets, platform::load_program_icon());
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BuildAppManifest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
