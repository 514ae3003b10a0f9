#include "manifest/tools/front_end_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace embed {

namespace fs = std::filesystem;

util::Result<std::vector<SourceFile>> read_front_end_files(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return util::make_error("front-end folder \"" + folder +
                            "\" does not exist; build the web front end first or set "
                            "LORIVEX_FRONTEND_DIR");
  }
  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) return util::make_error("cannot read \"" + it->path().string() + "\"");
    SourceFile f;
    f.path = "/";
    f.path += fs::relative(it->path(), folder, ec).generic_string();
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return util::make_error("cannot read \"" + it->path().string() + "\"");
    files.push_back(std::move(f));
  }
  if (ec) return util::make_error("cannot walk \"" + folder + "\": " + ec.message());
  if (files.empty()) {
    return util::make_error("front-end folder \"" + folder +
                            "\" holds no file; build the web front end first or set "
                            "LORIVEX_FRONTEND_DIR");
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace embed
