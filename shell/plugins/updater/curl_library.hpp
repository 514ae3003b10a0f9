#pragma once
// The libcurl functions the updater calls, loaded when an update command
// first needs them (see system_library.hpp).

#include <curl/curl.h>

#include "util/result.hpp"

namespace hostkit {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads and initialises libcurl on the first call; every later call gives
// the same outcome. Any thread.
const util::Result<CurlLibrary>& curl_library();

}  // namespace hostkit
