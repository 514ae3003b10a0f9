#pragma once
// The command sets from which the page's grants are composed: the default
// sets of the shell's built-in groups and the plugins, and the commands
// granted by name.

#include <string>
#include <vector>

namespace manifest {

struct CommandSet {
  std::string group;  // "app", "window", "deep-link", ...
  std::vector<std::string> commands;
};

// Default sets of the nine built-in groups, in ascending group order.
const std::vector<CommandSet>& core_default_sets();

// Every permission the page's window holds, in the order they are granted.
// A command may appear more than once (default set and by name).
const std::vector<CommandSet>& granted_command_sets();

// "allow-" + the command name with "-" for "_".
std::string allow_permission_name(const std::string& command);

}  // namespace manifest
