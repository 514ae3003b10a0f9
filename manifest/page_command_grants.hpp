#pragma once
// The platform commands the page may call, per window and origin.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/wildcard.hpp"
#include "util/result.hpp"

namespace manifest {

enum class CallerOrigin { Local, Remote };

// Scope of a plugin or command: allow and deny lists of JSON values.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct GrantRule {
  CallerOrigin origin = CallerOrigin::Local;
  std::string remote_url_pattern;                // only for remote rules (wildcard)
  std::vector<WildcardPattern> window_patterns;  // compiled when the manifest is built
  std::vector<WildcardPattern> webview_patterns;
  std::optional<uint64_t> scope_id;
};

struct PageCommandGrants {
  // std::less<>: looked up by string_view, in ascending byte order.
  std::map<std::string, std::vector<GrantRule>, std::less<>> allowed_commands;
  std::map<std::string, std::vector<GrantRule>, std::less<>> denied_commands;
  std::map<uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> plugin_scopes;
  bool app_commands_controlled = false;
};

struct PermissionCatalogueEntry {
  std::string key;  // "core", "core:window", "opener", ...
  size_t permissions = 0;
  size_t permission_sets = 0;
  size_t default_set_size = 0;
  // Member names where they are known; empty when only the size is.
  std::vector<std::string> default_set;
};

struct PagePermissions {
  std::vector<PermissionCatalogueEntry> catalogue;  // ascending key order
  PageCommandGrants grants;
};

// The channel command through which the page collects large messages; it is
// never subject to the grants.
inline constexpr const char* kChannelFetchCommand = "plugin:__HOSTKIT_CHANNEL__|fetch";

// Views into the caller's request, which outlives the check.
struct CommandCheckInput {
  std::string_view command;  // full identifier, e.g. "plugin:window|minimize", or "lx_save_file"
  CallerOrigin origin = CallerOrigin::Local;
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view page_url;  // only consulted by remote rules
};

// Allowed, or refused with the text the page receives.
struct CommandCheck {
  bool allowed = false;
  std::string refusal;                // "Command {} not allowed by ACL"
  std::vector<GrantRule> granted_by;  // the allowing rules, handed on to the command
};

CommandCheck check_page_command(const PagePermissions& permissions, const CommandCheckInput& input);

// The program's grants and catalogue. Fails only when a built-in pattern does
// not compile.
util::Result<PagePermissions> build_page_permissions();

// The permission catalogue, one entry per group in ascending key order.
std::vector<PermissionCatalogueEntry> build_permission_catalogue();

}  // namespace manifest
