/*
 * Collects every regular file below the front-end folder by walking its tree recursively, naming
 * each file by the path it is reached under, built with "/" from an empty root so every name
 * starts with "/". A link is followed only when its resolved target stays inside the canonical
 * root. A folder whose real path is already on the stack of open folders is refused, which ends
 * loops, and depth is capped as well. Files gather in the walker in directory order and are sorted
 * by path once the walk succeeds.
 */
#include "manifest/tools/front_end_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace manifest {

namespace fs = std::filesystem;

namespace {

// Deeper than any build output; ends a walk that links would make endless.
constexpr size_t kMaxDepth = 64;

// lexically_relative gives an empty path when no relative form exists, so that case counts as
// outside: "/a/b/c" against "/a" gives "b/c" (inside), "/x" against "/a" gives "../x" (outside),
// and the folder itself gives "." (inside).
bool inside(const fs::path& path, const fs::path& folder) {
  const fs::path rest = path.lexically_relative(folder);
  return !rest.empty() && *rest.begin() != "..";
}

// Walks the folders below the front-end folder by the names they are seen
// under, so a link is embedded at its own path with its target's bytes.
class FolderWalk {
 public:
  // open_folders_ starts with the root, so a link leading back to the root is caught as a loop.
  explicit FolderWalk(fs::path root) : root_(root), open_folders_{std::move(root)} {}

  util::Status walk(const fs::path& folder, const std::string& table_folder) {
    // open_folders_ holds the root plus one entry per nested level, so this trips once the walk is
    // more than kMaxDepth levels below the root.
    if (open_folders_.size() > kMaxDepth) {
      return util::make_error("folders nested more than " + std::to_string(kMaxDepth) +
                              " deep at \"" + table_folder + "\"");
    }
    std::error_code ec;
    // increment(ec) rather than ++ so a failed step ends the loop with ec set, and it is reported
    // after the loop instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& entry = it->path();
      const std::string table_path = table_folder + "/" + entry.filename().generic_string();
      if (it->is_symlink(ec)) {
        const fs::path target = fs::weakly_canonical(entry, ec);
        // weakly_canonical resolves the whole chain of links, and a failure to resolve is treated
        // like a target outside the folder.
        if (ec || !inside(target, root_)) {
          return util::make_error("the link \"" + table_path + "\" (" + entry.string() +
                                  ") leads out of the front-end folder");
        }
      }
      const fs::file_status status = it->status(ec);  // of the target, for a link
      if (fs::is_regular_file(status)) {
        if (auto s = read(entry, table_path); !s) return s;
      } else if (fs::is_directory(status)) {
        // The canonical path is the same however the folder was reached, so a link and its target
        // count as one open folder.
        const fs::path real = fs::canonical(entry, ec);
        if (ec) return util::make_error("cannot walk \"" + entry.string() + "\": " + ec.message());
        if (std::find(open_folders_.begin(), open_folders_.end(), real) != open_folders_.end()) {
          return util::make_error("the link \"" + table_path + "\" (" + entry.string() +
                                  ") leads back to a folder above it");
        }
        // Pushed before recursing and popped after, so open_folders_ is only the chain of
        // ancestors: two links to the same sibling folder are both walked.
        open_folders_.push_back(real);
        auto s = walk(entry, table_path);
        open_folders_.pop_back();
        if (!s) return s;
      }
      // Anything else (a FIFO, a socket, a link to nothing) holds no file.
    }
    if (ec) return util::make_error("cannot walk \"" + folder.string() + "\": " + ec.message());
    return {};
  }

  // Moves the files out, so it gives the list once, after a successful walk.
  std::vector<SourceFile> take_files() { return std::move(files_); }

 private:
  util::Status read(const fs::path& file, const std::string& table_path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return util::make_error("cannot read \"" + file.string() + "\"");
    SourceFile f;
    f.path = table_path;
    // Stream buffer iterators keep every byte, NUL included; bad() afterwards catches a read that
    // failed partway.
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return util::make_error("cannot read \"" + file.string() + "\"");
    files_.push_back(std::move(f));
    return {};
  }

  const fs::path root_;
  std::vector<fs::path> open_folders_;  // real paths of the folders being walked
  std::vector<SourceFile> files_;
};

}  // namespace

util::Result<std::vector<SourceFile>> read_front_end_files(const std::string& folder) {
  std::error_code ec;
  // Canonical so the root compares directly with the canonical targets of links and folders.
  const fs::path root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root, ec)) {
    return util::make_error("front-end folder \"" + folder +
                            "\" does not exist; build the web front end first or set "
                            "LORIVEX_FRONTEND_DIR");
  }
  FolderWalk walk(root);
  if (auto s = walk.walk(root, ""); !s) return s.error();
  std::vector<SourceFile> files = walk.take_files();
  if (files.empty()) {
    return util::make_error("front-end folder \"" + folder +
                            "\" holds no file; build the web front end first or set "
                            "LORIVEX_FRONTEND_DIR");
  }
  // Sorting by table path makes the result independent of the order the file system lists entries.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace manifest
