// Per-user folders after the XDG base-directory rules.
#include "platform/folders.hpp"

#include <cstdlib>

#include "platform/linux/home_folder.hpp"

namespace platform {
namespace {

// The identifier names one folder: it must not climb out of its parent.
bool usable_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

util::Result<std::filesystem::path> config_dir(const std::string& identifier) {
  if (!usable_folder_name(identifier)) {
    return util::make_error("the application identifier is not a usable folder name");
  }
  auto base = linux_impl::xdg_base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return base.error();
  return *base / identifier;
}

std::filesystem::path temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] == '/' ? std::filesystem::path(dir)
                                         : std::filesystem::path("/tmp");
}

}  // namespace platform
