// Per-user folders after the XDG base-directory rules.
#include "platform/folders.hpp"

#include "platform/linux/home_folder.hpp"

namespace platform {

util::Result<std::filesystem::path> config_dir(const std::string& identifier) {
  return linux_impl::program_folder("XDG_CONFIG_HOME", ".config", identifier);
}

}  // namespace platform
