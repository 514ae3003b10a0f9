#pragma once
// A private home for probe children: HOME, the XDG folders, the runtime
// folder and TMPDIR all inside one temporary folder. The cache folder is
// left for the probe to create.

#include <sys/stat.h>

#include <filesystem>

#include "tests/platform/child_process.hpp"
#include "tests/support/scratch_files.hpp"

namespace test_support {

inline const std::filesystem::path kProbe = LORIVEX_INSTANCE_PROBE;

struct ProbeHome {
  test_files::ScratchFolder root;
  std::filesystem::path home = root.path() / "home";
  std::filesystem::path runtime = root.path() / "run";
  std::filesystem::path data = root.path() / "data";
  std::filesystem::path config = root.path() / "config";
  std::filesystem::path tmp = root.path() / "tmp";
  std::filesystem::path cache = root.path() / "cache";

  ProbeHome() {
    for (const auto& folder : {home, runtime, data, config, tmp}) {
      std::filesystem::create_directories(folder);
    }
    ::chmod(runtime.c_str(), 0700);
  }

  ChildOptions options(std::map<std::string, std::string> extra = {}) const {
    ChildOptions result;
    result.env = {{"HOME", home.string()},
                  {"XDG_RUNTIME_DIR", runtime.string()},
                  {"XDG_DATA_HOME", data.string()},
                  {"XDG_CONFIG_HOME", config.string()},
                  {"XDG_CACHE_HOME", cache.string()},
                  {"TMPDIR", tmp.string()}};
    for (auto& [name, value] : extra) result.env[name] = value;
    return result;
  }
};

}  // namespace test_support
