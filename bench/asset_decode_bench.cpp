// Lookup and decode costs of the embedded asset table.
//
// Lookups must not allocate: operator new is replaced here to count every
// allocation, and the lookup benchmark reports the count per lookup. The
// streamed decode (4 KiB windows into a buffer sized from the compressed
// length) is set against Brotli's one-call decoder on the same bytes, and
// the ratio of the two is printed at the end, with the memory the decoder
// keeps once eight threads (the runtime's workers) have each read the file.

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <new>
#include <thread>
#include <vector>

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

namespace manifest {
const EmbeddedAssetTable& bench_asset_table();
}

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

void BM_ReadStreamed(benchmark::State& state) {
  const auto& table = manifest::bench_asset_table();
  const auto& entry = largest(table);
  size_t plain = 0;
  for (auto _ : state) {
    auto content = manifest::read_asset(table, entry.path);
    plain = content->size();
    benchmark::DoNotOptimize(content->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain));
  state.counters["plain_bytes"] = static_cast<double>(plain);
  state.counters["stored_bytes"] = static_cast<double>(entry.size);
}
BENCHMARK(BM_ReadStreamed)->Unit(benchmark::kMillisecond);

size_t plain_size_of(const manifest::AssetEntry& entry) {
  return manifest::read_asset(manifest::bench_asset_table(), entry.path)->size();
}

void BM_DecodeOneCall(benchmark::State& state) {
  const auto& entry = largest(manifest::bench_asset_table());
  const size_t plain = plain_size_of(entry);
  for (auto _ : state) {
    // The one-call decoder needs the final size up front.
    std::vector<uint8_t> out(plain);
    size_t out_size = out.size();
    BrotliDecoderDecompress(entry.size, entry.data, &out_size, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain));
}
BENCHMARK(BM_DecodeOneCall)->Unit(benchmark::kMillisecond);

template <class F>
double best_of_ms(int runs, F&& f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

void print_ratio() {
  const auto& table = manifest::bench_asset_table();
  const auto& entry = largest(table);
  const size_t plain = plain_size_of(entry);
  double streamed = best_of_ms(15, [&] {
    auto c = manifest::read_asset(table, entry.path);
    benchmark::DoNotOptimize(c->data());
  });
  double one_call = best_of_ms(15, [&] {
    std::vector<uint8_t> out(plain);
    size_t n = out.size();
    BrotliDecoderDecompress(entry.size, entry.data, &n, out.data());
    benchmark::DoNotOptimize(out.data());
  });
  std::printf("%.*s: %zu bytes plain, %zu stored (%.2fx smaller)\n",
              static_cast<int>(entry.path.size()), entry.path.data(), plain, entry.size,
              static_cast<double>(plain) / static_cast<double>(entry.size));
  std::printf("streamed decode %.3f ms, one-call decode %.3f ms, ratio %.2f\n", streamed, one_call,
              streamed / one_call);
}

size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Heap still held after each of eight live threads has read the largest
// file once, over what it held before.
void print_kept_memory() {
  const auto& table = manifest::bench_asset_table();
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
  print_ratio();
  print_kept_memory();
  return 0;
}
