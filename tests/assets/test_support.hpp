#pragma once
// Small helpers for the asset tests: running a real process, and paths of
// scratch and fixture files.

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_files.hpp"

namespace asset_test {

struct CommandOutput {
  int status;
  std::string out;  // standard output and error together
};

inline CommandOutput run_command(const std::string& command) {
  CommandOutput r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = pclose(p);
  return r;
}

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A scratch path of this test process, so parallel runs never share one.
inline std::filesystem::path scratch_path(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()));
}

// The policy digest of `bytes` as the openssl command line computes it.
inline std::string openssl_csp_digest(const std::string& bytes) {
  auto tmp = scratch_path("lorivex_asset_digest_input");
  test_files::write_file(tmp, bytes);
  CommandOutput r =
      run_command("openssl dgst -sha256 -binary " + shell_quote(tmp.string()) + " | base64 -w0");
  std::filesystem::remove(tmp);
  return "'sha256-" + r.out + "'";
}

// Table paths of every file below `folder`.
inline std::vector<std::string> table_paths_below(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      out.push_back("/" + std::filesystem::relative(e.path(), folder).generic_string());
    }
  }
  return out;
}

}  // namespace asset_test
