// Parsing scheme requests into commands and formatting the answers.

#include <gtest/gtest.h>

#include "shell/ipc_protocol.hpp"

namespace {

using namespace hostkit;
using hostkit::SchemeRequest;
using hostkit::SchemeResponse;
using manifest::CallerOrigin;

// The key every request carries and the parser is given; the refusal cases replace it with another
// 20-character value or remove the header.
const std::string kKey = "0123456789abcdefghij";

// A valid JSON command from the asset origin with the right key; each test changes one part of it
// to isolate a single check.
SchemeRequest request(std::string body = "{\"dark\":true}", std::string type = "application/json") {
  SchemeRequest r;
  r.method = "POST";
  r.url = "ipc://localhost/lx_set_background";
  r.headers["Content-Type"] = type;
  r.headers["Hostkit-Invoke-Key"] = kKey;
  r.headers["Origin"] = "hostkit://localhost";
  r.body.assign(body.begin(), body.end());
  r.webview_label = "main";
  r.window_label = "main";
  r.page_url = "hostkit://localhost/index.html";
  return r;
}

std::string body_text(const SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

TEST(IpcProtocol, RefusalsAnswerAtOnce) {
  struct Case {
    const char* name;
    void (*change)(SchemeRequest&);
    int status;
    const char* error;
  };
  // Each case breaks exactly one property of a valid request. The parser must refuse at once with
  // a SchemeResponse whose JSON body is the error text as a string.
  const Case cases[] = {
      {"wrong key",
       [](SchemeRequest& r) { r.headers["hostkit-invoke-key"] = "x123456789abcdefghij"; }, 403,
       "\"invalid or missing invoke key\""},
      {"missing key", [](SchemeRequest& r) { r.headers.erase("Hostkit-Invoke-Key"); }, 403,
       "\"invalid or missing invoke key\""},
      {"GET", [](SchemeRequest& r) { r.method = "GET"; }, 405,
       "\"page commands must be sent with POST, not GET\""},
      {"broken JSON",
       [](SchemeRequest& r) {
         // Starts like an object but is cut off, so it is not valid JSON.
         r.body = {'{', 'x'};
       },
       400, "\"invalid JSON in the arguments of command lx_set_background\""},
      {"no name", [](SchemeRequest& r) { r.url = "ipc://localhost/"; }, 400,
       "\"missing command name\""},
      {"broken escape", [](SchemeRequest& r) { r.url = "ipc://localhost/lx%2"; }, 400,
       "\"broken percent escape\""},
      {"other host", [](SchemeRequest& r) { r.url = "ipc://evil/lx_save_file"; }, 400,
       "\"invalid command address: ipc://evil/lx_save_file\""},
      {"text body", [](SchemeRequest& r) { r.headers["Content-Type"] = "text/plain"; }, 400,
       "\"unsupported content type for command arguments: text/plain\""},
      {"body cut short",
       [](SchemeRequest& r) {
         r.headers["Content-Type"] = "application/octet-stream";
         r.body = {1, 2};
         // When the body reader reports an error, that message is the answer, and the two bytes
         // that did arrive are not used.
         r.body_error = "failed to read the request body: Connection reset";
       },
       400, "\"failed to read the request body: Connection reset\""},
  };
  for (const auto& c : cases) {
    SchemeRequest r = request();
    c.change(r);
    // The outcome is a variant: a SchemeResponse for a refusal, a ParsedCommand for a command to
    // run.
    auto outcome = parse_ipc_request(std::move(r), kKey);
    ASSERT_TRUE(std::holds_alternative<SchemeResponse>(outcome)) << c.name;
    const auto& response = std::get<SchemeResponse>(outcome);
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.content_type, "application/json") << c.name;
    EXPECT_EQ(body_text(response), c.error) << c.name;
  }
}

TEST(IpcProtocol, OversizedJsonIsRefusedUnparsed) {
  // One byte over kMaxJsonBody. Blank text would be invalid JSON, so the 413 shows the size is
  // checked before any parsing.
  SchemeRequest r = request(std::string(kMaxJsonBody + 1, ' '));
  auto outcome = parse_ipc_request(std::move(r), kKey);
  ASSERT_TRUE(std::holds_alternative<SchemeResponse>(outcome));
  EXPECT_EQ(std::get<SchemeResponse>(outcome).status, 413);
}

// Arrays and objects nest at most kMaxJsonDepth deep; brackets inside
// strings do not count.
TEST(IpcProtocol, DeeplyNestedJsonIsRefusedUnparsed) {
  // nested(3, '[', ']') gives "[[[]]]".
  const auto nested = [](size_t depth, char open, char close) {  // [[...]]
    return std::string(depth, open) + std::string(depth, close);
  };
  // objects(2) gives {"a":{"a":1}}, two object levels around the 1.
  const auto objects = [](size_t depth) {  // {"a":{"a":...1...}}
    std::string text = "1";
    for (size_t i = 0; i < depth; ++i) text = "{\"a\":" + text + "}";
    return text;
  };
  const std::string too_deep =
      "\"the arguments of command lx_set_background are nested deeper than 128 levels\"";
  struct Case {
    std::string body;
    bool refused;
  };
  // Inside {"dark":...} the outer object adds a level, so kMaxJsonDepth - 1 arrays reach exactly
  // kMaxJsonDepth and pass, while kMaxJsonDepth arrays go one over. Brackets inside strings, also
  // after an escaped quote, are not counted. The unmatched closers drive the count below zero
  // without a depth refusal, and 200000 unclosed '[' are refused for depth even though the text
  // never ends.
  const Case cases[] = {
      {"{\"dark\":" + nested(kMaxJsonDepth - 1, '[', ']') + "}", false},
      {"{\"dark\":" + nested(kMaxJsonDepth, '[', ']') + "}", true},
      {nested(kMaxJsonDepth, '[', ']'), false},
      {objects(kMaxJsonDepth), false},
      {objects(kMaxJsonDepth + 1), true},
      {"{\"dark\":" + nested(200000, '[', ']') + "}", true},
      {"{\"dark\":\"" + nested(200000, '[', ']') + "\"}", false},
      {"{\"dark\":\"\\\"" + nested(200000, '[', ']') + "\"}", false},  // after an escaped quote
      {"[" + std::string(200000, ']') + nested(kMaxJsonDepth, '[', ']'), false},  // invalid JSON
      {std::string(200000, '['), true},
  };
  for (const auto& c : cases) {
    auto outcome = parse_ipc_request(request(c.body), kKey);
    const auto* refusal = std::get_if<SchemeResponse>(&outcome);
    // Only a 400 carrying exactly the depth message counts, so refusals for other reasons, such as
    // the invalid-JSON case, count as not refused for depth.
    const bool refused_for_depth =
        refusal && refusal->status == 400 && body_text(*refusal) == too_deep;
    EXPECT_EQ(refused_for_depth, c.refused) << c.body.substr(0, 80);
  }
}

TEST(IpcProtocol, JsonCommandWithPercentEncodedName) {
  // The content type matches regardless of case and ignores the charset parameter.
  SchemeRequest r = request(R"({"label":"main"})", "Application/JSON; charset=utf-8");
  // Percent escapes in the path decode: %3A is ':' and %7C is '|'.
  r.url = "ipc://localhost/plugin%3Awindow%7Cminimize";
  r.headers["X-Extra"] = "1";
  auto outcome = parse_ipc_request(std::move(r), kKey);
  ASSERT_TRUE(std::holds_alternative<ParsedCommand>(outcome));
  auto& parsed = std::get<ParsedCommand>(outcome);
  EXPECT_EQ(parsed.command, "plugin:window|minimize");
  ASSERT_TRUE(parsed.body.is_json());
  EXPECT_EQ(parsed.body.json(), nlohmann::json({{"label", "main"}}));
  EXPECT_EQ(parsed.origin, CallerOrigin::Local);
  // Headers are passed on and looked up regardless of case ("X-Extra" added, "x-extra" found). The
  // invoke key header is removed.
  EXPECT_EQ(parsed.headers.at("x-extra"), "1");
  EXPECT_EQ(parsed.headers.count("Hostkit-Invoke-Key"), 0u);  // the key stays here
}

TEST(IpcProtocol, RawBytesAreMovedNotCopied) {
  SchemeRequest r = request(std::string(4096, 'z'), "application/octet-stream");
  r.url = "ipc://localhost/lx_save_file";
  r.headers["x-lx-filename"] = "%E5%B2%9A.csv";
  // The buffer address is taken before the move, so an equal data() pointer later shows the bytes
  // were moved into the body, not copied.
  const uint8_t* data = r.body.data();
  auto outcome = parse_ipc_request(std::move(r), kKey);
  ASSERT_TRUE(std::holds_alternative<ParsedCommand>(outcome));
  auto& parsed = std::get<ParsedCommand>(outcome);
  ASSERT_TRUE(parsed.body.is_raw());
  EXPECT_EQ(parsed.body.raw().size(), 4096u);
  EXPECT_EQ(parsed.body.raw().data(), data);
  // The header value stays percent-encoded; decoding it is up to the command.
  EXPECT_EQ(parsed.headers.at("X-LX-FILENAME"), "%E5%B2%9A.csv");
}

TEST(IpcProtocol, LocalOnlyWhenOriginAndPageAreTheAssetOrigin) {
  struct Case {
    const char* origin;  // nullptr: no Origin header
    const char* page;
    CallerOrigin expected;
  };
  // Local requires both the Origin header and the page URL to be the asset origin. Scheme and host
  // compare regardless of case; a missing Origin, "null", a longer host name or an explicit port
  // all make the caller Remote.
  const Case cases[] = {
      {"hostkit://localhost", "hostkit://localhost/index.html", CallerOrigin::Local},
      {"HOSTKIT://LOCALHOST", "hostkit://localhost/admin", CallerOrigin::Local},
      {"https://evil.example", "hostkit://localhost/index.html", CallerOrigin::Remote},
      {"hostkit://localhost", "https://evil.example/", CallerOrigin::Remote},
      {nullptr, "hostkit://localhost/index.html", CallerOrigin::Remote},
      {"null", "hostkit://localhost/index.html", CallerOrigin::Remote},
      {"hostkit://localhost.evil", "hostkit://localhost.evil/", CallerOrigin::Remote},
      {"hostkit://localhost:8080", "hostkit://localhost:8080/", CallerOrigin::Remote},
  };
  for (const auto& c : cases) {
    SchemeRequest r = request();
    if (c.origin) {
      r.headers["Origin"] = c.origin;
    } else {
      r.headers.erase("Origin");
    }
    r.page_url = c.page;
    auto outcome = parse_ipc_request(std::move(r), kKey);
    ASSERT_TRUE(std::holds_alternative<ParsedCommand>(outcome)) << c.page;
    const auto& parsed = std::get<ParsedCommand>(outcome);
    EXPECT_EQ(parsed.origin, c.expected) << (c.origin ? c.origin : "none") << " " << c.page;
    // caller_origin is filled only for Local callers; it is what answers later echo as the allowed
    // origin.
    EXPECT_EQ(parsed.caller_origin.empty(), c.expected == CallerOrigin::Remote);
  }
}

TEST(IpcProtocol, PreflightAllowsOnlyLocalCallers) {
  SchemeRequest local = request();
  local.method = "OPTIONS";
  // An OPTIONS preflight is answered by the parser itself with 204.
  auto answer = std::get<SchemeResponse>(parse_ipc_request(std::move(local), kKey));
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(answer.headers.at("access-control-allow-origin"), "hostkit://localhost");

  SchemeRequest remote = request();
  remote.method = "OPTIONS";
  remote.headers["Origin"] = "https://evil.example";
  answer = std::get<SchemeResponse>(parse_ipc_request(std::move(remote), kKey));
  // A remote preflight gets no allow-origin header.
  EXPECT_EQ(answer.headers.count("Access-Control-Allow-Origin"), 0u);
}

TEST(IpcProtocol, AnswerFormats) {
  // The third argument is the origin to allow; when it is empty, no Access-Control-Allow-Origin
  // header is added.
  auto ok = format_answer(true, nlohmann::json{{"width", 10}}, "hostkit://localhost");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.content_type, "application/json");
  EXPECT_EQ(body_text(ok), R"({"width":10})");
  EXPECT_EQ(ok.headers.at("Access-Control-Allow-Origin"), "hostkit://localhost");

  // A JSON binary value is sent as raw octet-stream bytes instead of JSON text.
  auto bytes = format_answer(true, nlohmann::json::binary({1, 2, 255}), "");
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.body, (hostkit::Bytes{1, 2, 255}));
  EXPECT_EQ(bytes.headers.count("Access-Control-Allow-Origin"), 0u);

  // A failure is a 400 whose body is the message as a JSON string.
  auto error = format_answer(false, "Command lx_save not found", "");
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(body_text(error), "\"Command lx_save not found\"");

  // Text that is not UTF-8 still yields an answer.
  auto broken = format_answer(false, std::string("bad \xff"), "");
  // The invalid byte 0xFF becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(body_text(broken), "\"bad \xEF\xBF\xBD\"");
}

TEST(IpcProtocol, InvokeRequestCarriesCallerAndAnswersThroughSink) {
  SchemeRequest r = request();
  auto parsed = std::get<ParsedCommand>(parse_ipc_request(std::move(r), kKey));
  std::optional<SchemeResponse> sent;
  // The origin is copied first because parsed is moved into make_invoke_request on the next line.
  const std::string allow = parsed.caller_origin;
  auto invoke = make_invoke_request(std::move(parsed), r, [&](bool ok, nlohmann::json value) {
    sent = format_answer(ok, std::move(value), allow);
  });
  EXPECT_EQ(invoke.command, "lx_set_background");
  EXPECT_EQ(invoke.webview_label, "main");
  EXPECT_EQ(invoke.page_url, "hostkit://localhost/index.html");
  // resolve(nullptr) reaches the sink with ok true and a null value, which format_answer
  // serializes as "null".
  invoke.responder.resolve(nullptr);
  ASSERT_TRUE(sent);
  EXPECT_EQ(body_text(*sent), "null");
}

TEST(IpcProtocol, PluginCommandNames) {
  // The name splits at '|' after the lower-case "plugin:" prefix. Both group and command must be
  // non-empty, and "Plugin:" with a capital P is rejected.
  auto window = split_plugin_command("plugin:window|minimize");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->group, "window");
  EXPECT_EQ(window->command, "minimize");
  auto channel = split_plugin_command("plugin:__HOSTKIT_CHANNEL__|fetch");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->group, "__HOSTKIT_CHANNEL__");
  for (const char* other : {"lx_save_file", "Plugin:window|minimize", "plugin:window", "plugin:|x",
                            "plugin:window|", "plugin:"})
    EXPECT_FALSE(split_plugin_command(other)) << other;
}

}  // namespace
