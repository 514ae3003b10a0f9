#pragma once
// What every web view gets from the shell: its page scripts and the two
// custom schemes (embedded assets and page commands).

#include <memory>
#include <string>

#include "platform/gui.hpp"

namespace hostkit {

class AppCore;

inline constexpr char kAssetScheme[] = "hostkit";
inline constexpr char kAssetOrigin[] = "hostkit://localhost";
inline constexpr char kIpcScheme[] = "ipc";

// 16 random bytes from the system's random source, as 20 Z85 characters.
std::string draw_invoke_key();

std::string init_script_for(AppCore& core, const std::string& window_label,
                            const std::string& webview_label, const std::string& invoke_key);

// The address a window's page opens with.
std::string start_url_for(const manifest::WindowSettings& settings);

platform::SchemeHandler make_asset_scheme_handler(std::shared_ptr<AppCore> core);
platform::SchemeHandler make_command_scheme_handler(std::shared_ptr<AppCore> core,
                                                    std::string invoke_key);

}  // namespace hostkit
