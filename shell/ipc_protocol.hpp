#pragma once
// The page-command channel as it travels over the custom scheme "ipc".
//
// Local pages are served from the asset origin "hostkit://localhost". The
// page posts each command to
//     ipc://localhost/<encodeURIComponent(command)>
// with
//     Content-Type: application/json         body = the JSON text of the args
//              or application/octet-stream   body = raw bytes
//     Hostkit-Invoke-Key: <key>              the per-process channel key
//     Hostkit-Body-Length: <bytes>           raw bodies: their length, which
//                                            only sizes the host's buffer
// plus the caller's own headers. The answer is
//     200 application/json          the answer value
//     200 application/octet-stream  raw bytes (a command answering binary)
//     400 application/json          the error value (a JSON string)
//     403 / 405 / 413 application/json  refused before any command ran
// A CORS preflight (OPTIONS) is answered 204. Responses to a local caller
// carry Access-Control-Allow-Origin with its origin; remote callers get none.
//
// The web engine runs the scheme handler even when CORS would later hide the
// answer, so CORS protects nothing here: whether a caller is local is decided
// from the request itself. It is local only when both its Origin header and
// the calling web view's current address have the asset origin. Anything
// else is remote and the grant check refuses it before it runs. A request
// without the right key is refused outright.
//
// Host to page: the page registers callbacks with
// __HOSTKIT_INTERNALS__.transformCallback(fn, once) and gets numeric ids; the
// host calls one by evaluating
//     window.__HOSTKIT_INTERNALS__.runCallback(id, payload)
// (callback_script in page_scripts.hpp). A channel is a callback id whose
// messages carry an index so they arrive in order: small ones inline,
//     window.__HOSTKIT_INTERNALS__.channelMessage(channel, index, message)
// larger ones (over 8 KiB) parked host-side and announced with
//     window.__HOSTKIT_INTERNALS__.channelData(channel, index, dataId)
// whereupon the page fetches them with plugin:__HOSTKIT_CHANNEL__|fetch
// {"id": dataId} (channels.hpp).

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/gui.hpp"
#include "shell/invoke.hpp"

namespace hostkit {

inline constexpr char kAssetOrigin[] = "hostkit://localhost";
inline constexpr char kIpcScheme[] = "ipc";
inline constexpr char kIpcBase[] = "ipc://localhost/";
inline constexpr char kKeyHeader[] = "Hostkit-Invoke-Key";
inline constexpr char kJsonType[] = "application/json";
inline constexpr char kBytesType[] = "application/octet-stream";
// JSON arguments beyond this size are refused unparsed.
inline constexpr size_t kMaxJsonBody = 64u * 1024 * 1024;
// Arrays and objects nested deeper than this are refused unparsed: copying,
// comparing and writing JSON values recurse, so the depth of what reaches a
// command must have a bound. Deep enough for any real arguments.
inline constexpr size_t kMaxJsonDepth = 128;

// Requests and answers are the back-end contract's own SchemeRequest and
// SchemeResponse (shell/gui.hpp): an answer's content type apart, its other
// headers (Access-Control-Allow-Origin) in `headers`. A request whose body
// could not be read whole (`body_error`) is refused.

// A command ready for the grant check and its handler. The key header is
// removed from `headers`.
struct ParsedCommand {
  std::string command;
  InvokeBody body;
  Headers headers;
  manifest::CallerOrigin origin = manifest::CallerOrigin::Remote;
  std::string caller_origin;  // the Origin header, echoed for local callers
};

// Either a command to run, or an answer to send at once (refusals,
// malformed requests, preflights).
using ParseOutcome = std::variant<ParsedCommand, SchemeResponse>;

// Takes the body and headers out of `request` (moved, not copied); its
// labels and address stay for make_invoke_request.
ParseOutcome parse_ipc_request(SchemeRequest&& request, const std::string& expected_key,
                               const std::string& asset_origin = kAssetOrigin);

// Whether the absolute URL `url` is of `origin` ("scheme://authority",
// without regard to ASCII case).
bool has_origin(std::string_view url, std::string_view origin);

// Percent-decoding of a URL path segment; error on a broken escape.
util::Result<std::string> percent_decode(std::string_view text);

// Answers. `allow_origin` empty means no CORS header (remote callers).
SchemeResponse format_answer(bool ok, nlohmann::json value, const std::string& allow_origin);
SchemeResponse format_error(int status, const std::string& message,
                            const std::string& allow_origin);

// "plugin:<group>|<command>" split in two; nullopt for any other name (the
// host's own commands). The group and command must not be empty.
struct PluginCommand {
  std::string group;
  std::string command;
};
std::optional<PluginCommand> split_plugin_command(const std::string& name);

// The whole InvokeRequest for a parsed command; `sink` receives the answer.
InvokeRequest make_invoke_request(ParsedCommand&& parsed, const SchemeRequest& source,
                                  InvokeResponder::Sink sink);

}  // namespace hostkit
