#pragma once
// Argument and answer helpers shared by the built-in groups.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/invoke.hpp"
#include "shell/window.hpp"

namespace hostkit {

using JsonResult = util::Result<nlohmann::json>;

// The reader's outer text for an argument of a built-in command.
util::Error arg_error(const std::string& command, const std::string& key,
                      const std::string& reason);

util::Result<uint32_t> required_u32(const std::string& command, const InvokeBody& body,
                                    const std::string& key);
util::Result<double> required_number(const std::string& command, const InvokeBody& body,
                                     const std::string& key);

// Answers the request with the value or the error text.
void answer(InvokeRequest& request, JsonResult result);

nlohmann::json to_json(const PhysicalSize& size);
nlohmann::json to_json(const PhysicalPosition& position);
nlohmann::json to_json(const Monitor& monitor);
nlohmann::json to_json(Theme theme);

// A colour as [r,g,b], [r,g,b,a], {"red","green","blue","alpha"} or "#rgb",
// "#rgba", "#rrggbb", "#rrggbbaa"; alpha defaults to 255.
util::Result<Rgba> parse_color(const nlohmann::json& value);

}  // namespace hostkit
