// ZIP unpacking of arbitrary archives: whatever happens, nothing may be
// written outside the target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/plugins/updater/install.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "lorivex-zip-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) __builtin_trap();
    return fs::path(pattern);
  }();
  const fs::path target = root / "target";
  fs::create_directory(target);

  (void)hostkit::unpack_zip({data, size}, target);

  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path() != target) __builtin_trap();
  fs::remove_all(target);
  return 0;
}
