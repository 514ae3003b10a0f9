/*
 * Opens the libcurl shared library, binds the functions the updater calls into a CurlLibrary
 * table, and runs libcurl's global initialisation once. The outcome, table or error, is stored in
 * a function-local static, so every caller shares it.
 */
#include "shell/plugins/updater/curl_library.hpp"

#include "shell/plugins/updater/system_library.hpp"

namespace hostkit {
namespace {

util::Result<CurlLibrary> load_curl() {
  auto library = SystemLibrary::open(LORIVEX_CURL_SONAME);
  if (!library) return std::move(library).error();
  // The global initialiser is bound only for this one call and is not kept in the table.
  decltype(&::curl_global_init) global_init = nullptr;
  library->bind("curl_global_init", global_init);
  CurlLibrary api{};
  library->bind("curl_easy_init", api.easy_init);
  library->bind("curl_easy_cleanup", api.easy_cleanup);
  library->bind("curl_easy_setopt", api.easy_setopt);
  library->bind("curl_easy_getinfo", api.easy_getinfo);
  library->bind("curl_easy_perform", api.easy_perform);
  library->bind("curl_easy_strerror", api.easy_strerror);
  library->bind("curl_slist_append", api.slist_append);
  library->bind("curl_slist_free_all", api.slist_free_all);
  // The library's status is checked once after all binds, before any bound function is called.
  if (auto status = library->status(); !status) return std::move(status).error();
  // Not thread-safe, so only here, under the loading's own once.
  if (CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return util::make_error(std::string("cannot initialise libcurl: ") + api.easy_strerror(rc));
  return api;
}

}  // namespace

const util::Result<CurlLibrary>& curl_library() {
  // The static's initialiser runs once even with concurrent first calls; a failure is kept too, so
  // later calls get the same error without retrying.
  static const util::Result<CurlLibrary> loaded = load_curl();
  return loaded;
}

}  // namespace hostkit
