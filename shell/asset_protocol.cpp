/*
 * Resolves a request path to a stored table path, then builds the answer for one embedded file.
 * serve_embedded_asset normalises the path with asset_table_path and tries it and its fallbacks in
 * served_candidates order. For the first entry it can read, it sets the content type from the
 * requested path and the bytes. For an .html file, when the configuration has a policy, it adds a
 * Content-Security-Policy header with the page's script digests merged into script-src.
 * asset_served_inline walks the same candidates, but by lookup rather than by read.
 */
#include "shell/asset_protocol.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "shell/content_sniff.hpp"
#include "util/percent_encoding.hpp"
#include "util/utf8.hpp"

namespace hostkit {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  // The size check comes first so substr never gets a start past the end; an empty suffix always
  // matches.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Types decided by the extension alone, whatever the bytes.
std::string_view type_by_extension(std::string_view ext) {
  if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
  if (ext == "csv") return "text/csv";
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "json") return "application/json";
  if (ext == "jsonld") return "application/ld+json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  // An empty view means the extension does not decide, and asset_content_type sniffs the body
  // instead.
  return {};
}

// Types for extensions the signatures did not settle.
std::string_view type_after_sniffing(std::string_view ext, bool has_dot) {
  // A trailing dot gives an empty extension with has_dot true, so "page." falls through to
  // text/html rather than octet-stream.
  if (!has_dot || ext == "bin") return "application/octet-stream";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "mp4") return "video/mp4";
  if (ext == "rtf") return "application/rtf";
  return "text/html";
}

// The stored paths a request for `requested` may be served from, in turn.
std::array<std::string, 4> served_candidates(const std::string& requested) {
  // For "/about" the order is "/about", "/about.html", "/about/index.html", then "/index.html", so
  // an unknown client route still gets the root page.
  return {requested, requested + ".html", requested + "/index.html", "/index.html"};
}

}  // namespace

std::string asset_table_path(std::string_view url_path) {
  // Only one trailing slash is dropped, before decoding, so "/docs/" becomes "/docs" and reaches
  // "/docs/index.html" through the fallbacks; an encoded "%2F" at the end is kept.
  if (!url_path.empty() && url_path.back() == '/') url_path.remove_suffix(1);
  std::string path = util::utf8_repair(util::percent_decode(url_path));
  // "" and "/" both arrive here empty and name the root page; one leading slash is removed so the
  // "/" added on return is not doubled.
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // This runs after decoding, so an encoded "%5C" also becomes a separator.
  std::replace(path.begin(), path.end(), '\\', '/');
  return "/" + path;
}

std::string asset_content_type(std::string_view requested_path, const std::vector<uint8_t>& body) {
  // The extension is everything after the last dot of the whole path, so "/a.b/c" yields "b/c",
  // which no table matches and which ends as text/html.
  size_t dot = requested_path.rfind('.');
  bool has_dot = dot != std::string_view::npos;
  std::string ext;
  if (has_dot) {
    for (char c : requested_path.substr(dot + 1)) {
      ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (std::string_view by_ext = type_by_extension(ext); has_dot && !by_ext.empty()) {
    return std::string(by_ext);
  }
  if (auto sniffed = sniff_content_type(body)) return std::string(*sniffed);
  return std::string(type_after_sniffing(ext, has_dot));
}

std::string page_content_security_policy(const manifest::AppConfig& config,
                                         const std::vector<manifest::DigestRecord>& digests) {
  std::map<std::string, std::string> directives = config.csp;
  if (!digests.empty() && config.may_modify_csp_directive("script-src")) {
    auto it = directives.find("script-src");
    if (it == directives.end()) {
      // Scripts fall back to default-src; keep what it allows.
      auto fallback = directives.find("default-src");
      it = directives.emplace("script-src", fallback == directives.end() ? "" : fallback->second)
               .first;
    }
    // Only script digests are appended, space-separated; if none is a script, a script-src copied
    // from default-src is still added to the policy.
    for (const auto& d : digests) {
      if (d.kind != manifest::DigestRecord::Kind::Script) continue;
      if (!it->second.empty()) it->second += ' ';
      it->second += d.text;
    }
  }
  return manifest::render_csp_policy(directives);
}

bool asset_served_inline(const manifest::EmbeddedAssetTable& table, std::string_view url_path) {
  // find_asset only looks the entry up, so no candidate is decoded just to learn its size; the
  // first stored candidate decides.
  for (const std::string& candidate : served_candidates(asset_table_path(url_path))) {
    if (const manifest::AssetEntry* e = manifest::find_asset(table, candidate))
      return e->plain_size <= kLargestAssetServedInline;
  }
  return true;  // the "not found" answer
}

util::Result<AssetResponse> serve_embedded_asset(const manifest::EmbeddedAssetTable& table,
                                                 const manifest::AppConfig& config,
                                                 std::string_view url_path) {
  const std::string requested = asset_table_path(url_path);
  for (const std::string& candidate : served_candidates(requested)) {
    auto body = manifest::read_asset(table, candidate);
    // A failed read moves on to the next candidate, so an unreadable stored file falls through to
    // the fallbacks.
    if (!body) continue;
    AssetResponse r;
    r.table_path = candidate;
    r.body = std::move(*body);
    // The type follows the requested path, not the candidate: "/about" served from "/about.html"
    // has no dot, so it is sniffed and becomes octet-stream if the sniff finds nothing.
    r.content_type = asset_content_type(requested, r.body);
    if (ends_with(candidate, ".html") && !config.csp.empty()) {
      r.headers.emplace_back(
          "Content-Security-Policy",
          page_content_security_policy(config, manifest::script_digests(table, candidate)));
    }
    return r;
  }
  // The error names the normalised path, not the raw URL path.
  return util::make_error("asset not found: " + requested);
}

}  // namespace hostkit
