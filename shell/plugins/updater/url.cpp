#include "shell/plugins/updater/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace updater {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string take(char* text) {
  std::string out = text ? text : "";
  curl_free(text);
  return out;
}

}  // namespace

util::Result<ParsedUrl> parse_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return util::make_error("out of memory");
  std::string owned(text);
  // Only schemes libcurl knows are accepted, which covers every URL the
  // updater can fetch or tunnel through.
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0);
  if (rc != CURLUE_OK) return util::make_error(curl_url_strerror(rc));
  char* full = nullptr;
  char* scheme = nullptr;
  if ((rc = curl_url_get(url.get(), CURLUPART_URL, &full, 0)) != CURLUE_OK)
    return util::make_error(curl_url_strerror(rc));
  ParsedUrl parsed;
  parsed.text = take(full);
  if ((rc = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0)) != CURLUE_OK)
    return util::make_error(curl_url_strerror(rc));
  parsed.scheme = take(scheme);
  return parsed;
}

util::Status check_download_url(std::string_view text, bool allow_insecure_transport) {
  auto url = parse_url(text);
  if (!url) return std::move(url).error();
  if (url->scheme == "https" || (url->scheme == "http" && allow_insecure_transport)) return {};
  const char* allowed = allow_insecure_transport ? "must use `https` or `http`"
                                                 : "must use a secure protocol like `https`";
  return util::make_error("The update's download URL " + std::string(allowed) + ", not `" +
                          url->scheme + "`.");
}

}  // namespace updater
