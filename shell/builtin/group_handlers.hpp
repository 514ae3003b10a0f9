#pragma once
// One handler per built-in group. Each answers the request and returns true,
// or returns false when its group has no such command.

#include <string>

#include "shell/builtin/builtin_context.hpp"

namespace hostkit {

bool handle_window_command(BuiltinContext& context, const std::string& command,
                           InvokeRequest& request);
bool handle_webview_command(BuiltinContext& context, const std::string& command,
                            InvokeRequest& request);
bool handle_app_command(BuiltinContext& context, const std::string& command,
                        InvokeRequest& request);
bool handle_event_command(BuiltinContext& context, const std::string& command,
                          InvokeRequest& request);
bool handle_resources_command(BuiltinContext& context, const std::string& command,
                              InvokeRequest& request);
bool handle_path_command(BuiltinContext& context, const std::string& command,
                         InvokeRequest& request);
bool handle_image_command(BuiltinContext& context, const std::string& command,
                          InvokeRequest& request);
bool handle_menu_command(BuiltinContext& context, const std::string& command,
                         InvokeRequest& request);

}  // namespace hostkit
