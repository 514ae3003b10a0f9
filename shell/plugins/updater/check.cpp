/*
 * Turns the check command's JSON arguments into validated CheckArgs, then asks each configured
 * endpoint in order for a release manifest and decides whether its version is offered. Each
 * endpoint URL is filled in from the environment by substitute_endpoint before parsing; the answer
 * body is read under a nesting limit and passed to read_update_manifest. The first usable manifest
 * stops the loop; its platform entry is picked by the keys from platform_keys, and everything the
 * later download needs is copied into an UpdateHandle. client_options builds the HTTP settings
 * that the check and the download share.
 */
#include "shell/plugins/updater/check.hpp"

#include <cstdio>

#include "shell/plugins/updater/json_errors.hpp"
#include "shell/plugins/updater/update_manifest.hpp"
#include "shell/plugins/updater/url.hpp"

namespace hostkit {
namespace {

using nlohmann::json;

// Letters, digits and the punctuation allowed in an HTTP header name token.
bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 folds upper case onto lower case ('A' 0x41 becomes 'a' 0x61), and only letters
  // land in 'a'..'z' this way.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Headers arrive as an array of two-string arrays; the first bad pair or invalid name or value
// ends the whole read with an error.
util::Result<HeaderList> read_headers(const json& value) {
  if (!value.is_array()) return util::make_error(invalid_type(value, "a sequence"));
  HeaderList headers;
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return util::make_error(invalid_type(pair, "a [name, value] pair of strings"));
    const auto& name = pair[0].get_ref<const std::string&>();
    const auto& text = pair[1].get_ref<const std::string&>();
    if (auto status = validate_header(name, text); !status) return std::move(status).error();
    headers.emplace_back(name, text);
  }
  return headers;
}

}  // namespace

// Names must be non-empty tokens; values may hold tab and any byte from 0x20 up, including bytes
// above 0x7F, but no other control character and no DEL.
util::Status validate_header(std::string_view name, std::string_view value) {
  if (name.empty()) return util::make_error(kInvalidHeaderName);
  for (unsigned char c : name)
    if (!is_token_char(c)) return util::make_error(kInvalidHeaderName);
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return util::make_error(kInvalidHeaderValue);
  return {};
}

util::Result<CheckArgs> parse_check_args(const json& args) {
  CheckArgs out;
  // A null argument object means all defaults; any field set to null is treated as absent too.
  if (args.is_null()) return out;
  if (!args.is_object()) return util::make_error(invalid_type(args, "struct CheckArgs"));
  if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    auto headers = read_headers(*it);
    if (!headers) return std::move(headers).error();
    out.headers = std::move(*headers);
  }
  if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
    // The signed read rejects negative numbers before the unsigned read, which would otherwise
    // wrap them to a huge time-out.
    if (!it->is_number_integer() || it->get<int64_t>() < 0)
      return util::make_error(invalid_type(*it, "u64"));
    out.timeout = std::chrono::milliseconds(it->get<uint64_t>());
  }
  if (auto it = args.find("proxy"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return util::make_error(invalid_type(*it, "a string"));
    // The proxy is only checked for URL syntax; the original text, not the parsed form, is kept.
    auto url = parse_url(it->get_ref<const std::string&>());
    if (!url) return std::move(url).error();
    out.proxy = it->get<std::string>();
  }
  if (auto it = args.find("target"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return util::make_error(invalid_type(*it, "a string"));
    out.target = it->get<std::string>();
  }
  return out;
}

std::string escape_version(std::string_view version) {
  std::string out;
  for (unsigned char c : version) {
    // Example: "1.0.0+build" becomes "1.0.0%2Bbuild", so the build suffix survives in a URL.
    if (c < 0x20 || c == 0x7F || c == '+' || c >= 0x80) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string substitute_endpoint(std::string_view endpoint, const UpdaterEnvironment& env) {
  // Example: endpoint "/{{target}}/{{current_version}}" with target "linux" and version "1.0.0+b"
  // gives "/linux/1.0.0%2Bb"; "%7B%7Btarget%7D%7D" is replaced the same way.
  std::string version = escape_version(env.current_version);
  std::string url(endpoint);
  const std::pair<std::string_view, const std::string*> names[] = {
      {"current_version", &version},
      {"target", &env.target},
      {"arch", &env.arch},
      {"bundle_type", &env.installer_kind},
  };
  for (const auto& [name, value] : names)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", *value);
  for (const auto& [name, value] : names) replace_all(url, "{{" + std::string(name) + "}}", *value);
  return url;
}

std::vector<std::string> platform_keys(const UpdaterEnvironment& env,
                                       const std::optional<std::string>& target) {
  // An explicit target is the only key tried; otherwise the installer-specific key comes before
  // the plain target-arch key, e.g. "linux-x86_64-deb" then "linux-x86_64".
  if (target) return {*target};
  std::string base = env.target + "-" + env.arch;
  if (env.installer_kind == "unknown") return {base};
  return {base + "-" + env.installer_kind, base};
}

HttpClientOptions client_options(const UpdaterSettings& settings,
                                 std::optional<std::chrono::milliseconds> timeout,
                                 const std::optional<std::string>& proxy) {
  HttpClientOptions options;
  options.timeout = timeout;
  options.proxy = proxy;
  options.accept_invalid_certs = settings.dangerous_accept_invalid_certs;
  options.accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames;
  options.allow_insecure_transport = settings.dangerous_insecure_transport_protocol;
  options.test_only_extra_ca_file = settings.test_only_extra_ca_file;
  return options;
}

util::Result<std::optional<UpdateHandle>> check_for_update(const UpdaterSettings& settings,
                                                           const UpdaterEnvironment& env,
                                                           const CheckArgs& args) {
  // The current version must parse as semver before any request is made, since the comparison
  // below needs it.
  if (settings.endpoints.empty()) return util::make_error(kNoEndpoints);
  auto current = util::Semver::parse(env.current_version);
  if (!current) return std::move(current).error();

  HeaderList headers = args.headers;
  // A caller's own Accept header, in any case, is kept; otherwise JSON is asked for.
  if (!has_header(headers, "accept")) headers.emplace_back("Accept", "application/json");
  HttpClientOptions options = client_options(settings, args.timeout, args.proxy);

  std::optional<util::Error> last_error;
  std::optional<UpdateManifest> manifest;
  json raw_json;
  for (const auto& endpoint : settings.endpoints) {
    auto url = parse_url(substitute_endpoint(endpoint, env));
    if (!url) return std::move(url).error();

    std::string body;
    // Non-2xx answers are refused at the head, so their bodies are never read; the chunk handler
    // then only collects a 2xx body.
    auto response = http_get(
        url->href(), headers, options,
        [](const HttpResponseHead& head) { return head.status >= 200 && head.status <= 299; },
        [&](std::span<const uint8_t> chunk) {
          body.append(chunk.begin(), chunk.end());
          return true;
        });
    // A transport failure is remembered and the next endpoint tried; only the last such error is
    // reported if none succeeds.
    if (!response) {
      last_error = std::move(response).error();
      continue;
    }
    // Other non-2xx answers are skipped without recording an error, so if every endpoint answers
    // that way the result is kNoValidRelease.
    if (response->status < 200 || response->status > 299) continue;
    // 204 from any endpoint means no update, ending the search at once.
    if (response->status == 204) return std::optional<UpdateHandle>{};

    // A body that is not JSON at all ends the check with an error rather than moving to the next
    // endpoint, unlike an invalid manifest below.
    auto parsed = parse_bounded_json(body, kMaxManifestDepth);
    if (!parsed) return util::make_error("error decoding response body: " + parsed.error_message());
    auto read = read_update_manifest(*parsed);
    if (!read) {
      last_error = std::move(read).error();
      continue;
    }
    manifest = std::move(*read);
    // The parsed JSON is kept whole so the handle can hand the raw manifest back to the page.
    raw_json = std::move(parsed->value);
    break;
  }
  if (!manifest) {
    if (last_error) return *last_error;
    return util::make_error(kNoValidRelease);
  }

  // With downgrades allowed any different version is offered, older ones too; otherwise only a
  // strictly newer one.
  bool offered =
      settings.allow_downgrades ? manifest->version != *current : manifest->version > *current;
  if (!offered) return std::optional<UpdateHandle>{};

  auto keys = platform_keys(env, args.target);
  const PlatformEntry* entry = nullptr;
  // A manifest with a platforms map is searched key by key; without one, its flat fields serve
  // every platform.
  if (manifest->platforms) {
    for (const auto& key : keys) {
      if (auto it = manifest->platforms->find(key); it != manifest->platforms->end()) {
        entry = &it->second;
        break;
      }
    }
  } else {
    entry = &*manifest->flat;
  }
  if (!entry) {
    if (args.target)
      return util::make_error("the platform `" + *args.target +
                              "` was not found in the response `platforms` object");
    std::string list = "[";
    // Each key is JSON-quoted, giving e.g. ["linux-x86_64-deb", "linux-x86_64"].
    for (size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + json(keys[i]).dump();
    list += "]";
    return util::make_error("None of the fallback platforms `" + list +
                            "` were found in the response `platforms` object");
  }

  // The download URL is validated here against the same transport setting, so an unusable URL
  // fails the check rather than the later download.
  auto download_url =
      check_download_url(entry->url, settings.dangerous_insecure_transport_protocol);
  if (!download_url) return std::move(download_url).error();

  UpdateHandle handle;
  handle.current_version = env.current_version;
  handle.version = manifest->version.to_string();
  handle.date = manifest->pub_date;
  handle.body = manifest->notes;
  handle.download_url = std::move(*download_url);
  handle.signature = entry->signature;
  handle.raw_json = std::move(raw_json);
  // The caller's headers are stored without the added Accept, so the download can set its own.
  handle.headers = args.headers;
  handle.proxy = args.proxy;
  handle.install_mode = settings.install_mode;
  handle.installer_args = settings.installer_args;
  handle.start_args = env.start_args;
  handle.program_name = env.program_name;
  return std::optional<UpdateHandle>(std::move(handle));
}

}  // namespace hostkit
