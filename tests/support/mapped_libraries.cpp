/*
 * Reads /proc/<pid>/maps line by line and takes the text after the last slash as the mapped file's
 * name. It matches that name against each prefix in `names`. The text form lists the matches in
 * the order of `names`.
 */
#include "tests/support/mapped_libraries.hpp"

#include <fstream>

namespace testing_support {

std::set<std::string> mapped_libraries(pid_t pid, const std::vector<std::string>& names) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    // Lines without a slash, such as anonymous or [heap] mappings, name no file.
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    for (const auto& name : names) {
      // "libcurl.so.4", "libcurl-gnutls.so.4", never "libcurlfoo".
      if (file.starts_with(name) && file.size() > name.size() &&
          (file[name.size()] == '.' || file[name.size()] == '-'))
        found.insert(name);
    }
  }
  return found;
}

std::string mapped_libraries_text(pid_t pid, const std::vector<std::string>& names) {
  const auto found = mapped_libraries(pid, names);
  std::string text;
  for (const auto& name : names) {
    if (!found.contains(name)) continue;
    if (!text.empty()) text += ',';
    text += name;
  }
  // Also "none" when the maps file cannot be read, for instance after the process has ended.
  return text.empty() ? "none" : text;
}

}  // namespace testing_support
