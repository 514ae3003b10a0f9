// Lookup and decode costs of the program's embedded asset table.
//
// Lookups must not allocate: operator new is replaced here to count every
// allocation, and the lookup benchmark reports the count per lookup. The
// read of the largest embedded file is set against Brotli's one-call
// decoder on the same bytes, twice: cold, as a file's first request meets a
// fresh worker (each sample on a new thread), and warm, in a loop on one
// thread; read and reference take turns, and the samples' ratios are
// printed with their spread. At the end, the memory the decoder keeps once
// eight threads (the runtime's workers) have each read the file.

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <new>
#include <thread>
#include <vector>

#include "bench/figure.hpp"
#include "manifest/embedded_asset_table.hpp"

namespace {
std::atomic<size_t> g_allocations{0};
}

// GCC cannot tell that these replace the global pair, and warns about
// malloc and free meeting across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

const manifest::AssetEntry& largest(const manifest::EmbeddedAssetTable& t) {
  const manifest::AssetEntry* best = &t.files.entries[0];
  for (size_t i = 1; i < t.files.entry_count; ++i) {
    if (t.files.entries[i].size > best->size) best = &t.files.entries[i];
  }
  return *best;
}

void BM_Lookup(benchmark::State& state) {
  const auto& table = manifest::program_asset_table();
  std::vector<std::string_view> paths;
  for (size_t i = 0; i < table.files.entry_count; ++i) paths.push_back(table.files.entries[i].path);
  paths.push_back("/s/some-client-route");  // absent
  size_t i = 0;
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manifest::find_asset(table, paths[i]));
    i = (i + 1) % paths.size();
  }
  state.counters["allocs_per_lookup"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Lookup);

size_t plain_size_of(const manifest::AssetEntry& entry) {
  return manifest::read_asset(manifest::program_asset_table(), entry.path)->size();
}

double ms_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// `work` timed on a thread started for it alone.
double ms_on_fresh_thread(const std::function<void()>& work) {
  double ms = 0;
  std::thread([&] { ms = ms_of(work); }).join();
  return ms;
}

void print_cold_and_warm() {
  const auto& table = manifest::program_asset_table();
  const auto& entry = largest(table);
  const size_t plain = plain_size_of(entry);
  const auto read = [&] {
    auto content = manifest::read_asset(table, entry.path);
    benchmark::DoNotOptimize(content->data());
  };
  const auto one_call = [&] {
    // The one-call decoder needs the final size up front.
    std::vector<uint8_t> out(plain);
    size_t out_size = out.size();
    BrotliDecoderDecompress(entry.size, entry.data, &out_size, out.data());
    benchmark::DoNotOptimize(out.data());
  };
  std::printf("%.*s: %zu bytes plain, %zu stored (%.2fx smaller)\n",
              static_cast<int>(entry.path.size()), entry.path.data(), plain, entry.size,
              static_cast<double>(plain) / static_cast<double>(entry.size));
  constexpr int kSamples = 21;
  const auto measure = [&](const char* what, const char* figure, auto&& time) {
    std::vector<double> ours, reference;
    for (int i = 0; i < kSamples; ++i) {
      if (i % 2 == 0) ours.push_back(time(read));
      reference.push_back(time(one_call));
      if (i % 2 == 1) ours.push_back(time(read));
    }
    const auto o = bench::spread_of(ours), r = bench::spread_of(reference);
    const auto q = bench::spread_of(bench::ratios(ours, reference));
    std::printf(
        "%s (min / median / max of %d): read_asset %.3f / %.3f / %.3f ms, one-call Brotli "
        "%.3f / %.3f / %.3f ms, ratio %.2f / %.2f / %.2f (target <= 1.5)\n",
        what, kSamples, o.min, o.median, o.max, r.min, r.median, r.max, q.min, q.median, q.max);
    bench::print_figure(
        {figure, "ms", ours, "Brotli in one call", reference, bench::ratios(ours, reference), 1.5});
  };
  measure("cold, each on a fresh thread", "decode of the largest embedded file, cold",
          ms_on_fresh_thread);
  for (int i = 0; i < 3; ++i) {
    read();
    one_call();
  }
  measure("warm, in a loop on one thread", "decode of the largest embedded file, warm", ms_of);
}

size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Heap still held after each of eight live threads has read the largest
// file once, over what it held before.
void print_kept_memory() {
  const auto& table = manifest::program_asset_table();
  const auto& entry = largest(table);
  constexpr int kThreads = 8;
  const size_t before = heap_in_use();
  std::latch read_done(kThreads), release(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      benchmark::DoNotOptimize(manifest::read_asset(table, entry.path));
      read_done.count_down();
      release.wait();
    });
  }
  read_done.wait();
  const size_t after = heap_in_use();
  release.count_down();
  for (auto& thread : threads) thread.join();
  std::printf("heap kept by the decoder after one read on each of %d threads: %.1f MiB\n", kThreads,
              (static_cast<double>(after) - static_cast<double>(before)) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_cold_and_warm();
  print_kept_memory();
  return 0;
}
