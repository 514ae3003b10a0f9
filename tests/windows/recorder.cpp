// Helper program: writes its raw command line (UTF-8) to the file named by
// LORIVEX_RECORD_FILE, so tests see exactly how they were started.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows/wide_text.hpp"

int main() {
  const char* file = std::getenv("LORIVEX_RECORD_FILE");
  if (file == nullptr) return 2;
  std::string line = platform::win::from_wide(GetCommandLineW());
  std::string partial = std::string(file) + ".part";
  FILE* f = std::fopen(partial.c_str(), "wb");
  if (f == nullptr) return 3;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
  // Appear whole, so a waiting test never reads half a line.
  return MoveFileExA(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
