#pragma once
// Files for tests: a scratch folder, whole-file reads and writes, and steps
// run in a child process or as an unprivileged user.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace test_files {

// A fresh folder under the system's temporary folder, removed with
// everything in it afterwards, even folders a test made read-only.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Names of everything in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);
std::span<const uint8_t> as_bytes(const std::string& text);

// Runs `step` in a child process (so that what it changes in the process,
// such as a system-call filter, stays there) and gives what it returned.
std::string run_in_child(const std::function<std::string()>& step);

// Runs `step` as an ordinary user (nobody, when the tests run as root, so
// that file permissions apply) and gives what it returned.
std::string run_unprivileged(const std::function<std::string()>& step);

}  // namespace test_files
