#include "shell/plugins/updater/bounded_json.hpp"

namespace hostkit {

util::Result<BoundedJson> parse_bounded_json(std::string_view text, size_t max_depth) {
  BoundedJson out;
  // The callback sees every array and object as it opens, with the number of
  // levels around it; returning false leaves that value, and all it holds,
  // out of the result (the parser still checks its syntax).
  auto keep = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (event != nlohmann::json::parse_event_t::array_start &&
        event != nlohmann::json::parse_event_t::object_start)
      return true;
    if (static_cast<size_t>(depth) < max_depth) return true;
    out.too_deep = true;
    return false;
  };
  try {
    out.value = nlohmann::json::parse(text, keep);
  } catch (const nlohmann::json::exception& e) {
    return util::make_error(e.what());
  }
  return out;
}

}  // namespace hostkit
