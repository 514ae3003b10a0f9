/*
 * Performs one HTTP GET through the dynamically loaded libcurl easy interface and streams the
 * answer to the caller's handlers. A Transfer record, passed as user data to every libcurl
 * callback, carries the handlers, the Content-Length seen for the current response, the time data
 * last arrived and the flags telling why a transfer stopped. The head handler runs once, at the
 * first body byte or after a bodiless transfer ends, and may end the transfer; the chunk handler
 * then receives each body piece. After the transfer, http_get maps those flags and libcurl's code
 * to the returned head or an error.
 */
#include "shell/plugins/updater/http_client.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "shell/plugins/updater/curl_library.hpp"
#include "shell/plugins/updater/openssl_library.hpp"

#ifndef LORIVEX_UPDATER_VERSION
// Used when the build defines no version, so the user agent still has one.
#define LORIVEX_UPDATER_VERSION "0.0.0"
#endif

namespace hostkit {
namespace {

// Deleters carry the table pointer because libcurl's functions come from the loaded library, not
// from linked symbols.
struct EasyFree {
  const CurlLibrary* api;
  void operator()(CURL* curl) const { api->easy_cleanup(curl); }
};
struct SlistFree {
  const CurlLibrary* api;
  void operator()(curl_slist* list) const { api->slist_free_all(list); }
};

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The unsigned char cast keeps tolower defined for bytes above 0x7F.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Trailing CR and LF are cut as well since libcurl hands over header lines with their line
  // ending; e.g. " 1234\r\n" becomes "1234".
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

struct Transfer {
  const CurlLibrary* api = nullptr;
  CURL* curl = nullptr;
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  HttpResponseHead head;
  // Guards that the head handler runs at most once per transfer.
  bool head_delivered = false;
  // Separates a stop the caller asked for, which is not an error, from libcurl failures.
  bool stopped_by_caller = false;
  std::optional<std::string> handler_failure;  // a handler threw
  std::string extra_ca_file;
  std::optional<std::chrono::seconds> stall_timeout;
  // Refreshed by header and body callbacks; the progress callback measures stalls from here.
  std::chrono::steady_clock::time_point last_data_at = std::chrono::steady_clock::now();
  bool stalled = false;
};

// Returning anything but the full line length would make libcurl abort the transfer.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->last_data_at = std::chrono::steady_clock::now();
  std::string_view line(data, size * count);
  // Each response of a redirect chain starts with its status line.
  if (line.starts_with("HTTP/")) transfer->head.content_length.reset();
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && iequals(line.substr(0, colon), "content-length"))
    transfer->head.content_length = std::string(trim(line.substr(colon + 1)));
  return size * count;
}

// Runs a caller's handler; false when it ends the transfer. An exception
// must not unwind through libcurl, so it ends the transfer too.
template <class Handler, class Argument>
bool run_handler(Transfer& transfer, const Handler& handler, const Argument& argument) {
  // An empty handler counts as accepting, so callers may pass none.
  try {
    if (!handler || handler(argument)) return true;
    transfer.stopped_by_caller = true;
  } catch (const std::exception& e) {
    transfer.handler_failure = e.what();
  } catch (...) {
    transfer.handler_failure = "unknown error";
  }
  return false;
}

bool deliver_head(Transfer& transfer) {
  if (transfer.head_delivered) return true;
  transfer.head_delivered = true;
  // Read at the first body byte, after any redirects, so the status is that of the final response.
  transfer.api->easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &transfer.head.status);
  return run_handler(transfer, *transfer.on_head, transfer.head);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->last_data_at = std::chrono::steady_clock::now();
  // CURL_WRITEFUNC_ERROR makes libcurl fail the transfer; http_get then reports by the flags the
  // handler set rather than by libcurl's code.
  if (!deliver_head(*transfer)) return CURL_WRITEFUNC_ERROR;
  size_t length = size * count;
  // Zero-length calls are not passed on, so the chunk handler only sees data.
  if (length > 0 &&
      !run_handler(*transfer, *transfer->on_chunk,
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), length)))
    return CURL_WRITEFUNC_ERROR;
  return length;
}

// libcurl calls this often while bytes flow and about once a second while
// none do; a non-zero answer aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Only registered when a stall time-out is set, so the dereference has a value; e.g. with 30 s,
  // a transfer whose last bytes came 31 s ago is aborted.
  if (std::chrono::steady_clock::now() - transfer->last_data_at < *transfer->stall_timeout)
    return 0;
  transfer->stalled = true;
  return 1;
}

// Adds the test-only authorities to the store OpenSSL already loaded.
CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
  // The callback is registered only when a file is named, and fails the handshake if OpenSSL is
  // missing or the file will not load.
  auto* transfer = static_cast<Transfer*>(user);
  const auto& openssl = openssl_library();
  if (!openssl) return CURLE_SSL_CACERT_BADFILE;
  // The SSL_CTX pointer is OpenSSL's, as libcurl passes it when built on OpenSSL.
  X509_STORE* store = openssl->ssl_ctx_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (openssl->x509_store_load_file(store, transfer->extra_ca_file.c_str()) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

// String-literal concatenation, e.g. "lorivex-updater/0.0.0" when no version is defined.
std::string updater_user_agent() { return "lorivex-updater/" LORIVEX_UPDATER_VERSION; }

// Header names compare case-insensitively, so "ACCEPT" matches "accept".
bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return iequals(header.first, name); });
}

util::Result<HttpResponseHead> http_get(const std::string& url, const HeaderList& headers,
                                        const HttpClientOptions& options,
                                        const HeadHandler& on_head, const ChunkHandler& on_chunk) {
  const auto& loaded = curl_library();
  // A failed libcurl load returns its stored error on every request.
  if (!loaded) return loaded.error();
  const CurlLibrary& api = *loaded;
  std::unique_ptr<CURL, EasyFree> curl(api.easy_init(), EasyFree{&api});
  if (!curl) return util::make_error("failed to create the HTTP client");
  CURL* c = curl.get();

  Transfer transfer;
  transfer.api = &api;
  transfer.curl = c;
  transfer.on_head = &on_head;
  transfer.on_chunk = &on_chunk;
  transfer.extra_ca_file = options.test_only_extra_ca_file;
  transfer.stall_timeout = options.stall_timeout;

  std::unique_ptr<curl_slist, SlistFree> header_list(nullptr, SlistFree{&api});
  for (const auto& [name, value] : headers) {
    // An empty value is sent as "Name;" because libcurl reads "Name:" with nothing after it as
    // removing that header.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // release and reset keep the growing list owned by the unique_ptr across each append.
    header_list.reset(api.slist_append(header_list.release(), line.c_str()));
  }

  // libcurl writes its detailed message here during perform; the array must outlive that call.
  char error_buffer[CURL_ERROR_SIZE] = {0};
  api.easy_setopt(c, CURLOPT_URL, url.c_str());
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals for time-outs, which would not work in a worker thread.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  // libcurl copies string options, so the temporary string only has to live through this call.
  api.easy_setopt(c, CURLOPT_USERAGENT, updater_user_agent().c_str());
  api.easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // The same protocol list applies to redirects, so a redirect cannot leave HTTPS unless insecure
  // transport is allowed.
  const char* protocols = options.allow_insecure_transport ? "http,https" : "https";
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (options.timeout)
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout->count()));
  // Without an explicit proxy libcurl follows the usual proxy variables
  // (https_proxy, all_proxy, no_proxy, ...).
  if (options.proxy) api.easy_setopt(c, CURLOPT_PROXY, options.proxy->c_str());
  // Accepting invalid certificates also turns off the host name check; VERIFYHOST 2 requires the
  // name to match the certificate.
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, options.accept_invalid_certs ? 0L : 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST,
                  options.accept_invalid_certs || options.accept_invalid_hostnames ? 0L : 2L);
  if (!options.test_only_extra_ca_file.empty()) {
    api.easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
    api.easy_setopt(c, CURLOPT_SSL_CTX_DATA, &transfer);
  }
  api.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header_line);
  api.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  if (options.stall_timeout) {
    // Progress callbacks are off by default in libcurl and must be enabled for the stall check to
    // run.
    api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    api.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  }

  CURLcode rc = api.easy_perform(c);
  if (rc == CURLE_OK) deliver_head(transfer);  // a response without body bytes
  auto failure = [&](const std::string& detail) {
    return util::make_error("error sending request for url (" + url + "): " + detail);
  };
  // Precedence: a handler exception, then a caller's stop, then a stall, then libcurl's own error;
  // a caller's stop returns the head so the caller can read its status.
  if (transfer.handler_failure) return failure(*transfer.handler_failure);
  if (transfer.stopped_by_caller) return transfer.head;
  if (transfer.stalled)
    return failure("no data received for " + std::to_string(transfer.stall_timeout->count()) +
                   " s");
  // The buffer's detailed text is preferred; the generic code text is used when libcurl wrote
  // none.
  if (rc != CURLE_OK) return failure(error_buffer[0] ? error_buffer : api.easy_strerror(rc));
  return transfer.head;
}

// Standard reason phrases; codes not listed give an empty view, which callers replace with their
// own text.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace hostkit
