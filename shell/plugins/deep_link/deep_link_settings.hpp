#pragma once
// The deep-link plugin's settings: the URL schemes the program answers to.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// Reads {"desktop": {"schemes": [...]}}, where "desktop" may also be a list
// of such records, and gives every record's schemes joined in order.
// Missing or ill-formed settings give nothing (no deep-link settings).
std::optional<std::vector<std::string>> configured_schemes(const nlohmann::json& settings);

}  // namespace hostkit
