// The catalogue of named permissions of the shell's core and of each
// registered plugin with page commands. The program names no permission at
// run time, so the catalogue only has to be complete in its counts; member
// names are listed where the grants are composed from them.

#include <algorithm>

#include "manifest/command_sets.hpp"
#include "manifest/page_command_grants.hpp"

namespace manifest {
namespace {

std::vector<std::string> allow_names(const std::vector<std::string>& commands) {
  std::vector<std::string> names;
  names.reserve(commands.size());
  for (const auto& command : commands) names.push_back(allow_permission_name(command));
  return names;
}

PermissionCatalogueEntry entry(std::string key, size_t permissions, size_t sets,
                               std::vector<std::string> default_set) {
  const size_t size = default_set.size();
  return {std::move(key), permissions, sets, size, std::move(default_set)};
}

PermissionCatalogueEntry counted_entry(std::string key, size_t permissions, size_t sets,
                                       size_t default_set_size) {
  return {std::move(key), permissions, sets, default_set_size, {}};
}

}  // namespace

std::vector<PermissionCatalogueEntry> build_permission_catalogue() {
  // Permissions per built-in group: an allow and a deny per command.
  struct CoreGroup {
    const char* group;
    size_t permissions;
  };
  static constexpr CoreGroup kCoreGroups[] = {
      {"app", 36},      {"event", 8}, {"image", 10},   {"menu", 44},    {"path", 18},
      {"resources", 2}, {"tray", 32}, {"webview", 36}, {"window", 158},
  };

  std::vector<PermissionCatalogueEntry> catalogue;
  std::vector<std::string> core_members;
  for (const auto& set : core_default_sets())
    core_members.push_back("core:" + set.group + ":default");
  catalogue.push_back(entry("core", 0, 0, std::move(core_members)));

  for (const CoreGroup& group : kCoreGroups) {
    const auto& sets = core_default_sets();
    auto it = std::find_if(sets.begin(), sets.end(),
                           [&](const CommandSet& s) { return s.group == group.group; });
    catalogue.push_back(
        entry(std::string("core:") + group.group, group.permissions, 0, allow_names(it->commands)));
  }

  catalogue.push_back(entry("deep-link", 8, 0, allow_names({"get_current"})));
  catalogue.push_back(counted_entry("dialog", 10, 0, 3));
  catalogue.push_back(counted_entry("fs", 136, 155, 3));
  catalogue.push_back(
      entry("opener", 7, 0, {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  catalogue.push_back(counted_entry("process", 4, 0, 2));
  catalogue.push_back(entry("updater", 8, 0,
                            allow_names({"check", "download", "download_and_install", "install"})));
  catalogue.push_back(counted_entry("window-state", 6, 0, 3));
  return catalogue;
}

}  // namespace manifest
