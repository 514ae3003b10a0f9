/*
 * Keeps the updater's scheme rule in one place: settings checks and manifest download addresses
 * both go through fetchable, and only `https` passes unless plain `http` is allowed.
 */
#include "shell/plugins/updater/url.hpp"

namespace hostkit {

util::Result<util::Url> parse_url(std::string_view text) { return util::Url::parse(text); }

bool fetchable(const util::Url& url, bool allow_insecure_transport) {
  return url.scheme() == "https" || (url.scheme() == "http" && allow_insecure_transport);
}

util::Result<std::string> check_download_url(std::string_view text, bool allow_insecure_transport) {
  auto url = parse_url(text);
  if (!url) return std::move(url).error();
  // The URL is returned in its serialised form rather than the input text.
  if (fetchable(*url, allow_insecure_transport)) return url->href();
  // For example, an `ftp` address with insecure transport off gets the "secure protocol" wording.
  const char* allowed = allow_insecure_transport ? "must use `https` or `http`"
                                                 : "must use a secure protocol like `https`";
  return util::make_error("The update's download URL " + std::string(allowed) + ", not `" +
                          url->scheme() + "`.");
}

}  // namespace hostkit
