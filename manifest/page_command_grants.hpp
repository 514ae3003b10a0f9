#pragma once
// The platform commands the page may call, per window and origin.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace manifest {

enum class CallerOrigin { Local, Remote };

// Scope of a plugin or command: allow and deny lists of JSON values.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct GrantRule {
  CallerOrigin origin = CallerOrigin::Local;
  std::string remote_url_pattern;            // only for remote rules
  std::vector<std::string> window_patterns;  // wildcard patterns
  std::vector<std::string> webview_patterns;
  std::optional<uint64_t> scope_id;
};

struct PageCommandGrants {
  std::map<std::string, std::vector<GrantRule>> allowed_commands;
  std::map<std::string, std::vector<GrantRule>> denied_commands;
  std::map<uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> plugin_scopes;
  bool app_commands_controlled = false;
};

struct PermissionCatalogueEntry {
  std::string key;  // "core", "core:window", "opener", ...
  size_t permissions = 0;
  size_t permission_sets = 0;
  std::vector<std::string> default_set;
};

struct PagePermissions {
  std::vector<PermissionCatalogueEntry> catalogue;  // ascending key order
  PageCommandGrants grants;
};

struct CommandCheckInput {
  std::string command;  // full identifier, e.g. "plugin:window|minimize", or "lx_save_file"
  CallerOrigin origin = CallerOrigin::Local;
  std::string window_label;
  std::string webview_label;
};

// Allowed, or refused with the text the page receives.
struct CommandCheck {
  bool allowed = false;
  std::string refusal;  // "Command {} not allowed by ACL"
};

CommandCheck check_page_command(const PagePermissions& permissions, const CommandCheckInput& input);

}  // namespace manifest
