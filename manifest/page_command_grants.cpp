/*
 * Builds the page's grant tables and checks each command call against them. build_page_permissions
 * gives every command in the granted sets one allow rule under the key "plugin:<group>|<command>",
 * limited to the local page in the window "main", and adds the opener scope. check_page_command
 * refuses on any matching deny rule; otherwise it allows only when some allow rule matches, and it
 * returns those rules.
 */
#include "manifest/page_command_grants.hpp"

#include <algorithm>

#include "manifest/command_sets.hpp"

namespace manifest {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
// The only window the page runs in.
constexpr const char* kMainWindowPattern = "main";

std::string refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const WildcardPattern& p) { return p.matches(label); });
}

// A remote rule's URL pattern is compiled on every check; a pattern that fails to compile matches
// no page.
bool origin_matches(const GrantRule& rule, const CommandCheckInput& input) {
  if (rule.origin != input.origin) return false;
  if (rule.origin == CallerOrigin::Local) return true;
  auto pattern = WildcardPattern::compile(rule.remote_url_pattern);
  return pattern.ok() && pattern->matches(input.page_url);
}

// The origin must match; after that, a match on either the window label or the webview label is
// enough.
bool rule_matches(const GrantRule& rule, const CommandCheckInput& input) {
  return origin_matches(rule, input) && (any_matches(rule.window_patterns, input.window_label) ||
                                         any_matches(rule.webview_patterns, input.webview_label));
}

// Returns copies of every matching rule for this exact command; a command with no entry gives an
// empty list.
std::vector<GrantRule> matching_rules(
    const std::map<std::string, std::vector<GrantRule>, std::less<>>& rules_by_command,
    const CommandCheckInput& input) {
  std::vector<GrantRule> matched;
  auto it = rules_by_command.find(input.command);
  if (it == rules_by_command.end()) return matched;
  for (const GrantRule& rule : it->second) {
    if (rule_matches(rule, input)) matched.push_back(rule);
  }
  return matched;
}

}  // namespace

CommandCheck check_page_command(const PagePermissions& permissions,
                                const CommandCheckInput& input) {
  const PageCommandGrants& grants = permissions.grants;
  // The channel fetch command is allowed before any rule or origin is looked at.
  if (input.command == kChannelFetchCommand) return {true, {}, {}};

  const bool platform_command = input.command.starts_with(kPluginPrefix);
  // The application's own commands are open to the local page unless the
  // manifest puts them under control.
  if (!platform_command && input.origin == CallerOrigin::Local && !grants.app_commands_controlled) {
    return {true, {}, {}};
  }

  // Deny rules are checked first, so a deny beats any allow for the same caller.
  if (!matching_rules(grants.denied_commands, input).empty()) {
    return {false, refusal_text(input.command), {}};
  }
  std::vector<GrantRule> allowing = matching_rules(grants.allowed_commands, input);
  if (allowing.empty()) return {false, refusal_text(input.command), {}};
  return {true, {}, std::move(allowing)};
}

util::Result<PagePermissions> build_page_permissions() {
  PagePermissions permissions;
  permissions.catalogue = build_permission_catalogue();

  PageCommandGrants& grants = permissions.grants;
  for (const CommandSet& set : granted_command_sets()) {
    for (const std::string& command : set.commands) {
      auto window = WildcardPattern::compile(kMainWindowPattern);
      if (!window) {
        return util::make_error("failed to compile window pattern: " + window.error_message());
      }
      GrantRule rule;
      rule.origin = CallerOrigin::Local;
      rule.window_patterns.push_back(std::move(*window));
      // A command in two sets, such as is_maximized, gets two identical rules under one key, and a
      // check returns both.
      grants.allowed_commands["plugin:" + set.group + "|" + command].push_back(std::move(rule));
    }
  }

  // Mail, telephone and web addresses only; never files or scripts.
  Scope opener;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    opener.allow.push_back(nlohmann::json{{"url", url}});
  }
  grants.plugin_scopes.emplace("opener", std::move(opener));
  // False leaves the application's own unprefixed commands open to the local page without any
  // rule.
  grants.app_commands_controlled = false;
  return permissions;
}

}  // namespace manifest
