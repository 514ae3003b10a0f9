/*
 * Reads the scheme list from the plugin's settings, accepting one record or a list of records
 * under "desktop". Any malformed part rejects all the settings rather than keeping the good
 * records.
 */
#include "shell/plugins/deep_link/deep_link_settings.hpp"

namespace hostkit {
namespace {

// Appends the record's schemes and returns false on any shape error; schemes pushed before the
// failure stay in the vector, but the caller then discards it.
bool append_schemes(const nlohmann::json& record, std::vector<std::string>& schemes) {
  if (!record.is_object()) return false;
  const auto found = record.find("schemes");
  if (found == record.end() || !found->is_array()) return false;
  for (const auto& scheme : *found) {
    if (!scheme.is_string()) return false;
    schemes.push_back(scheme.get<std::string>());
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> configured_schemes(const nlohmann::json& settings) {
  if (!settings.is_object()) return std::nullopt;
  const auto desktop = settings.find("desktop");
  if (desktop == settings.end()) return std::nullopt;
  std::vector<std::string> schemes;
  // Example: {"desktop":[{"schemes":["a"]},{"schemes":["b","c"]}]} gives a, b, c; an empty
  // "desktop" list gives an empty scheme list, not nothing.
  if (desktop->is_array()) {
    for (const auto& record : *desktop)
      if (!append_schemes(record, schemes)) return std::nullopt;
  } else if (!append_schemes(*desktop, schemes)) {
    return std::nullopt;
  }
  return schemes;
}

}  // namespace hostkit
