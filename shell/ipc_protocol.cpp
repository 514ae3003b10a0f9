/*
 * Turns a raw "ipc" scheme request into either a command ready to run or an immediate answer.
 * `parse_ipc_request` checks, in this order: whether the caller is local, a preflight, the method,
 * the key, the command name, a truncated body and the content type. Only after all of these does
 * it build a `ParsedCommand`. `make_invoke_request` then joins that with the request's labels and
 * address and an answer sink. `format_answer` and `format_error` shape every reply, adding the
 * CORS header only for local callers.
 */
#include "shell/ipc_protocol.hpp"

#include <algorithm>

#include "util/ascii.hpp"
#include "util/percent_encoding.hpp"
#include "util/utf8.hpp"

namespace hostkit {

namespace {

// Every request passes through here, so lookups and comparisons work on
// views and allocate nothing.
const std::string& header(const Headers& headers, std::string_view name) {
  // A missing header reads as this empty string. It is static so the returned reference stays
  // valid.
  static const std::string none;
  auto it = headers.find(name);
  return it == headers.end() ? none : it->second;
}

// Where the first of `stops` is in `text` from `from`, or its size. One
// pass (find_first_of searches the set once per character).
size_t find_stop(std::string_view text, size_t from, std::string_view stops) {
  for (size_t i = from; i < text.size(); ++i) {
    for (char stop : stops)
      if (text[i] == stop) return i;
  }
  return text.size();
}

// "scheme://authority" of an absolute URL, as written; empty when it has none.
std::string_view origin_part(std::string_view url) {
  // A URL that starts with "://" has no scheme and gives empty.
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const size_t host_end = find_stop(url, scheme_end + 3, "/?#");
  if (host_end == scheme_end + 3) return {};
  return url.substr(0, host_end);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Media type without parameters or blanks, lower case: "application/json".
std::string media_type(std::string_view content_type) {
  std::string type;
  // Parameters after the first ';' are dropped and blanks anywhere in the type are removed. For
  // example, "Application/JSON ; charset=utf-8" gives "application/json".
  for (char c : content_type.substr(0, content_type.find(';')))
    if (!is_blank(c)) type += util::ascii_lower(c);
  return type;
}

// Whether media_type(content_type) == type (lower case), without building it.
bool is_media_type(std::string_view content_type, std::string_view type) {
  size_t matched = 0;
  for (char c : content_type.substr(0, content_type.find(';'))) {
    if (is_blank(c)) continue;
    // `type` must already be lower case. A byte beyond its length makes the match fail.
    if (matched == type.size() || util::ascii_lower(c) != type[matched]) return false;
    ++matched;
  }
  return matched == type.size();
}

// Compares without leaking where the first difference is.
bool same_key(std::string_view given, std::string_view expected) {
  // An empty expected key matches nothing, so every request is refused until a key is set. Only
  // the length comparison exits early.
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Whether JSON text nests arrays and objects deeper than `limit`. Counts
// brackets outside strings in one pass, before any parsing; exact for valid
// JSON, and invalid JSON is refused either way.
bool nested_deeper_than(const Bytes& text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = text[i];
    if (in_string) {
      if (c == '\\') {
        // A backslash as the last byte steps past the end, and the loop simply stops.
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The command name from "ipc://localhost/<encoded>".
util::Result<std::string> command_from_url(std::string_view url) {
  const std::string_view base = kIpcBase;
  if (url.size() < base.size() ||
      !util::equals_ignoring_ascii_case(url.substr(0, base.size()), base))
    return util::make_error("invalid command address: " + std::string(url));
  std::string_view encoded = url.substr(base.size());
  // The query and fragment are cut off before decoding, so an encoded '?' stays part of the name.
  encoded = encoded.substr(0, find_stop(encoded, 0, "?#"));
  auto name = percent_decode(encoded);
  if (!name) return name;
  if (name->empty()) return util::make_error("missing command name");
  // A non-ASCII name that `utf8_repair` would change is refused.
  if (!util::is_ascii(*name) && util::utf8_repair(*name) != *name)
    return util::make_error("invalid command name");
  return name;
}

}  // namespace

bool has_origin(std::string_view url, std::string_view origin) {
  const std::string_view part = origin_part(url);
  // A relative URL has no origin part and is never of any origin, even an empty one.
  return !part.empty() && util::equals_ignoring_ascii_case(part, origin);
}

util::Result<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two hex digits must follow the '%'. "%4" at the end is refused, while "%2F" decodes to '/',
    // which then stays inside the name.
    if (i + 2 >= text.size()) return util::make_error("broken percent escape");
    const int hi = util::hex_digit_value(text[i + 1]);
    const int lo = util::hex_digit_value(text[i + 2]);
    if (hi < 0 || lo < 0) return util::make_error("broken percent escape");
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

SchemeResponse format_answer(bool ok, nlohmann::json value, const std::string& allow_origin) {
  SchemeResponse response;
  response.status = ok ? 200 : 400;
  // Only a successful binary value goes out as raw bytes. A binary rejection is written as JSON
  // like any other error.
  if (ok && value.is_binary()) {
    response.content_type = kBytesType;
    auto& bytes = value.get_binary();
    response.body.assign(bytes.begin(), bytes.end());
  } else {
    response.content_type = kJsonType;
    // Replace invalid UTF-8 rather than fail: the page must get an answer.
    response.body = to_bytes(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  if (!allow_origin.empty()) response.headers["Access-Control-Allow-Origin"] = allow_origin;
  return response;
}

SchemeResponse format_error(int status, const std::string& message,
                            const std::string& allow_origin) {
  // Built as a failed answer, then the status is replaced, for example with 403 or 413.
  SchemeResponse response = format_answer(false, nlohmann::json(message), allow_origin);
  response.status = status;
  return response;
}

ParseOutcome parse_ipc_request(SchemeRequest&& request, const std::string& expected_key,
                               const std::string& asset_origin) {
  const std::string& origin_header = header(request.headers, "Origin");
  // Both the Origin header and the web view's current address must carry the asset origin. Either
  // one alone makes the caller remote.
  const bool local =
      has_origin(origin_header, asset_origin) && has_origin(request.page_url, asset_origin);
  const std::string allow_origin = local ? origin_header : std::string();

  const std::string& method = request.method;
  // Preflights are answered before the method and key checks. A remote caller gets a bare 204 with
  // no CORS headers.
  if (method == "OPTIONS") {
    SchemeResponse preflight;
    preflight.status = 204;
    if (local) {
      preflight.headers["Access-Control-Allow-Origin"] = allow_origin;
      preflight.headers["Access-Control-Allow-Methods"] = "POST, OPTIONS";
      preflight.headers["Access-Control-Allow-Headers"] = "*";
    }
    return preflight;
  }
  if (method != "POST")
    return format_error(405, "page commands must be sent with POST, not " + method, allow_origin);

  // The key is checked before the command name is decoded or the body is looked at.
  if (!same_key(header(request.headers, kKeyHeader), expected_key))
    return format_error(403, "invalid or missing invoke key", allow_origin);

  auto command = command_from_url(request.url);
  if (!command) return format_error(400, command.error_message(), allow_origin);

  ParsedCommand parsed;
  parsed.command = std::move(*command);
  parsed.origin = local ? manifest::CallerOrigin::Local : manifest::CallerOrigin::Remote;
  // Stays empty for remote callers, matching the absent CORS header.
  parsed.caller_origin = allow_origin;

  // A body cut short never reaches a command.
  if (!request.body_error.empty()) return format_error(400, request.body_error, allow_origin);

  const std::string& content_type = header(request.headers, "Content-Type");
  if (is_media_type(content_type, kJsonType)) {
    // The size limit and depth check both run before parsing, so oversized or too deeply nested
    // text is never parsed.
    if (request.body.size() > kMaxJsonBody)
      return format_error(413, "command arguments are too large", allow_origin);
    if (nested_deeper_than(request.body, kMaxJsonDepth))
      return format_error(400,
                          "the arguments of command " + parsed.command +
                              " are nested deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels",
                          allow_origin);
    // Parsing without exceptions: invalid text yields a discarded value instead of throwing.
    auto json = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (json.is_discarded())
      return format_error(400, "invalid JSON in the arguments of command " + parsed.command,
                          allow_origin);
    parsed.body.value = std::move(json);
    request.body.clear();
  } else if (is_media_type(content_type, kBytesType)) {
    parsed.body.value = std::move(request.body);
  } else {
    // A request with no Content-Type is reported as "(none)".
    const std::string type = media_type(content_type);
    return format_error(400,
                        "unsupported content type for command arguments: " +
                            (type.empty() ? std::string("(none)") : type),
                        allow_origin);
  }

  // The key stays out of command handlers.
  if (auto key = request.headers.find(std::string_view(kKeyHeader)); key != request.headers.end())
    request.headers.erase(key);
  // What remains are the caller's own headers, minus the key.
  parsed.headers = std::move(request.headers);
  return parsed;
}

std::optional<PluginCommand> split_plugin_command(const std::string& name) {
  constexpr std::string_view prefix = "plugin:";
  // For example, "plugin:fs|read" gives group "fs" and command "read".
  if (!name.starts_with(prefix)) return std::nullopt;
  const size_t bar = name.find('|', prefix.size());
  // An empty group ("plugin:|x") or an empty command ("plugin:fs|") is refused.
  if (bar == std::string::npos || bar == prefix.size() || bar + 1 == name.size())
    return std::nullopt;
  // The split is at the first '|', so "plugin:a|b|c" gives group "a" and command "b|c".
  return PluginCommand{name.substr(prefix.size(), bar - prefix.size()), name.substr(bar + 1)};
}

// Only copies labels and the page address from `source`, whose body and headers were already moved
// out by `parse_ipc_request`. `granted_by` is left empty here.
InvokeRequest make_invoke_request(ParsedCommand&& parsed, const SchemeRequest& source,
                                  InvokeResponder::Sink sink) {
  InvokeRequest request;
  request.command = std::move(parsed.command);
  request.body = std::move(parsed.body);
  request.headers = std::move(parsed.headers);
  request.webview_label = source.webview_label;
  request.window_label = source.window_label;
  request.origin = parsed.origin;
  request.page_url = source.page_url;
  request.responder = InvokeResponder(std::move(sink));
  return request;
}

}  // namespace hostkit
