// ZIP unpacking of arbitrary archives: whatever happens, nothing may be
// written outside the target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/plugins/updater/install.hpp"

namespace {

namespace fs = std::filesystem;

// The run's own scratch folder, removed when the fuzzer exits.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "lorivex-zip-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) __builtin_trap();
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFolder scratch;
  const fs::path& root = scratch.path;
  const fs::path target = root / "target";
  fs::create_directory(target);

  (void)hostkit::unpack_zip({data, size}, target);

  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path() != target) __builtin_trap();
  fs::remove_all(target);
  return 0;
}
