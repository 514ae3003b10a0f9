#pragma once
// What every web view gets from the shell: its page scripts and the two
// custom schemes (embedded assets, see asset_server.hpp, and page commands).

#include <memory>
#include <string>

#include "shell/gui.hpp"

namespace hostkit {

class AppCore;

// The scheme of the asset origin (hostkit::kAssetOrigin); page commands travel
// over hostkit::kIpcScheme.
inline constexpr char kAssetScheme[] = "hostkit";

std::string init_script_for(AppCore& core, const std::string& window_label,
                            const std::string& webview_label, const std::string& invoke_key);

// The address a window's page opens with.
std::string start_url_for(const manifest::WindowSettings& settings);

hostkit::SchemeHandler make_command_scheme_handler(std::shared_ptr<AppCore> core,
                                                   std::string invoke_key);

}  // namespace hostkit
