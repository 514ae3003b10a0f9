/*
 * Reads the opener's command arguments. open_url accepts only a url with no "with" program;
 * reveal_item_in_dir takes path, or else the first entry of paths.
 */
#include "shell/plugins/opener/opener_args.hpp"

namespace hostkit {

util::Result<std::string> read_open_url_args(const InvokeBody& body) {
  ArgReader args("open_url", body);
  auto url = args.required_string("url");
  if (!url) return url;
  auto with = args.optional_string("with");
  if (!with) return std::move(with).error();
  // Any "with" value that is present, even an empty string, is refused.
  if (*with) return util::make_error("opening with a chosen program is not allowed");
  return url;
}

util::Result<std::string> read_reveal_args(const InvokeBody& body) {
  ArgReader args("reveal_item_in_dir", body);
  auto path = args.optional_string("path");
  if (!path) return std::move(path).error();
  // path wins when both are given.
  if (*path) return std::move(**path);
  auto paths = args.required("paths");
  if (!paths) return std::move(paths).error();
  const nlohmann::json& list = **paths;
  // Example: {"paths":[]} or {"paths":[3]} fails, and {"paths":["/a","/b"]} gives "/a", with the
  // later entries unused.
  if (!list.is_array() || list.empty() || !list[0].is_string())
    return util::make_error("reveal_item_in_dir needs a path");
  return list[0].get<std::string>();
}

}  // namespace hostkit
