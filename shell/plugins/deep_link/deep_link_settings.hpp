#pragma once
// The deep-link plugin's settings: the URL schemes the program answers to.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit::deep_link {

struct DeepLinkSettings {
  // Every record's schemes, joined in order.
  std::vector<std::string> schemes;
};

// Reads {"desktop": {"schemes": [...]}}, where "desktop" may also be a list
// of such records. Missing or ill-formed settings give nothing.
std::optional<DeepLinkSettings> read_deep_link_settings(const nlohmann::json& settings);

}  // namespace hostkit::deep_link
