// Peak memory of downloading a 100 MB release into memory, as the updater
// does before verifying it: served by the loopback HTTPS server of the
// updater tests, once with Content-Length and once chunked (no length).
// Prints the peak resident size the download added, as a multiple of the
// release size (the target is at most about 1.3).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/process_memory.hpp"
#include "shell/plugins/updater/download.hpp"
#include "shell/plugins/updater/updater_settings.hpp"
#include "tests/shell/plugins/updater/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

constexpr size_t kReleaseSize = 100u * 1024 * 1024;

}  // namespace

int main() {
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
  test_files::ScratchFolder dir;
  auto pki = updater_test::make_test_pki(dir.path());
  updater_test::HttpsServer server(pki, dir.path());
  {
    std::ofstream out(dir.path() / "release.bin", std::ios::binary);
    std::mt19937_64 random(7);
    std::vector<uint64_t> block(1 << 16);
    for (size_t written = 0; written < kReleaseSize; written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), block.size() * 8);
    }
  }
  const std::string file = (dir.path() / "release.bin").string();
  server.set_routes({{"/release.bin", {{"body_file", file}}},
                     {"/release-chunked.bin", {{"body_file", file}, {"chunks", 400}}}});

  hostkit::UpdaterSettings settings;
  settings.pubkey = "unused";
  settings.test_only_extra_ca_file = pki.ca_cert.string();

  std::printf("release size: %.1f MiB\n", kReleaseSize / 1048576.0);
  for (const char* path : {"/release.bin", "/release-chunked.bin"}) {
    hostkit::UpdateHandle handle;
    handle.download_url = server.url(path);
    bench::reset_peak_rss();
    const size_t before = static_cast<size_t>(bench::status_kib("VmRSS")) * 1024;
    size_t events = 0;
    auto bytes =
        hostkit::download_update(handle, {}, settings, [&](const nlohmann::json&) { ++events; });
    const size_t peak = static_cast<size_t>(bench::status_kib("VmHWM")) * 1024;
    if (!bytes || bytes->size() != kReleaseSize) {
      std::printf("%s: download failed: %s\n", path,
                  bytes ? "wrong size" : bytes.error_message().c_str());
      return 1;
    }
    const double added = static_cast<double>(peak - before);
    std::printf("%-22s peak added %.1f MiB = %.2fx the release (%zu progress events)\n", path,
                added / 1048576.0, added / kReleaseSize, events);
  }
  return 0;
}
