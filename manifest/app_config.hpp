#pragma once
// The application's configuration, fixed at build time.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/window_settings.hpp"

namespace manifest {

// Directives into which the shell must not put anything of its own: either
// a flag for all of them, or a list of names.
using CspUnmodifiedDirectives = std::variant<bool, std::vector<std::string>>;

struct AppConfig {
  std::string productName;
  std::string binaryName;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windowConfigs;
  // Directive name to its source list (expressions separated by single spaces).
  std::map<std::string, std::string> csp;
  CspUnmodifiedDirectives cspUnmodifiedDirectives = false;
  std::string devUrl;
  std::string frontendDir;
  std::vector<std::string> bundleIcons;
  bool freezePrototype = false;
  // Plugin name to its settings.
  std::map<std::string, nlohmann::json> plugins;

  // Whether the shell may add its own sources to `directive`.
  bool may_modify_csp_directive(const std::string& directive) const;
};

// The program's configuration, with its one window record.
AppConfig build_app_config();

// The policy text sent with a page: each directive, a space and its sources,
// joined by "; " in the map's order.
std::string render_csp_policy(const std::map<std::string, std::string>& csp);

}  // namespace manifest
