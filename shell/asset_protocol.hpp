#pragma once
// What the shell answers when the web view asks for one of the embedded
// front-end files: path resolution with the client-route fallbacks, the
// content type and, for pages, the Content-Security-Policy header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manifest/app_config.hpp"
#include "manifest/embedded_asset_table.hpp"
#include "util/result.hpp"

namespace hostkit {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content type
  std::vector<uint8_t> body;
  std::string table_path;  // the stored file that was served
};

// The table path a request path names: one trailing "/" dropped,
// percent-decoded (invalid UTF-8 replaced), "" -> "/index.html", "\" taken
// as a separator like "/".
std::string asset_table_path(std::string_view url_path);

// The content type for the requested table path and the bytes served for it.
std::string asset_content_type(std::string_view requested_path, const std::vector<uint8_t>& body);

// The policy text for a page: every directive of `config.csp`, with the
// page's script digests added to script-src when the configuration lets the
// shell modify it.
std::string page_content_security_policy(const manifest::AppConfig& config,
                                         const std::vector<manifest::DigestRecord>& digests);

// Files up to this decoded size are answered on the thread that received the
// request: decoding one takes less than handing it to a worker would.
inline constexpr size_t kLargestAssetServedInline = 64 * 1024;

// Whether the file `url_path` resolves to (the first of it, its fallbacks
// and "/index.html" that is stored) is small enough to serve inline.
bool asset_served_inline(const manifest::EmbeddedAssetTable& table, std::string_view url_path);

// Serves `url_path` (the path part of the address) from `table`. Fails when
// neither the path, its fallbacks nor "/index.html" can be read.
util::Result<AssetResponse> serve_embedded_asset(const manifest::EmbeddedAssetTable& table,
                                                 const manifest::AppConfig& config,
                                                 std::string_view url_path);

}  // namespace hostkit
