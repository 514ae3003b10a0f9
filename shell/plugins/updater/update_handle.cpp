/*
 * Builds the JSON a check returns for a stored update: its resource id, both versions, the raw
 * manifest, the date as RFC 3339 text and the body, with the date and body null when absent.
 */
#include "shell/plugins/updater/update_handle.hpp"

namespace hostkit {

nlohmann::json update_description(const UpdateHandle& handle, uint64_t rid) {
  nlohmann::json out = nlohmann::json::object();
  out["rid"] = rid;
  out["currentVersion"] = handle.current_version;
  out["version"] = handle.version;
  out["date"] =
      handle.date ? nlohmann::json(format_rfc3339(*handle.date)) : nlohmann::json(nullptr);
  out["body"] = handle.body ? nlohmann::json(*handle.body) : nlohmann::json(nullptr);
  out["rawJson"] = handle.raw_json;
  return out;
}

}  // namespace hostkit
