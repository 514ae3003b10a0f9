// The update check against a real HTTPS server on 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "shell/plugins/updater/check.hpp"
#include "tests/shell/plugins/updater/server_fixture.hpp"

namespace {

using nlohmann::json;
using namespace hostkit;
using namespace updater_test;

// Builds one `platforms` entry; every test uses the same signature text, so entries differ only in
// their URL.
json platform_entry(const std::string& url) { return {{"url", url}, {"signature", "c2ln"}}; }

// A manifest in the nested form whose only platform key is windows-x86_64, the key the fixture
// environment tries last when no target is given (see the fallback list in
// ChoosesThePlatformEntry), so an offer from it carries the x64 URL.
json manifest(const std::string& version) {
  return {{"version", version},
          {"notes", "Release notes"},
          {"pub_date", "2026-05-01T12:00:00Z"},
          {"platforms", {{"windows-x86_64", platform_entry("https://d.example.test/x64.exe")}}}};
}

// A route for the fixture server: the status plus the body already serialised, so tests that need
// a body that is not JSON pass a raw string route instead.
json route(const json& body, int status = 200) {
  return {{"status", status}, {"body", body.dump()}};
}

class CheckTest : public ServerTest {
 protected:
  // Installs `latest` at /latest.json and runs one check against it.
  util::Result<std::optional<UpdateHandle>> check(const json& latest, CheckArgs args = {},
                                                  UpdaterSettings settings = {}) {
    server_->set_routes({{"/latest.json", route(latest)}});
    // Settings with no endpoints mean "ask the fixture server": they are rebuilt by settings_for,
    // and only allow_downgrades survives from the caller's copy, so any other field a caller sets
    // is lost on this path.
    if (settings.endpoints.empty()) {
      auto extra = settings;
      settings = settings_for({server_->url("/latest.json")});
      settings.allow_downgrades = extra.allow_downgrades;
    }
    return check_for_update(settings, env_, args);
  }
  // Built once per test; ChoosesThePlatformEntry changes installer_kind on it, and that change
  // carries over from one loop case to the next.
  UpdaterEnvironment env_ = environment();
};

// The environment's current version is 0.3.1-beta (see update_description below). An older or
// equal version, or a lower prerelease such as 0.3.1-alpha, gives no update; a release, a higher
// prerelease or the same prerelease with build metadata is offered; any number of leading "v" are
// stripped. With allow_downgrades the older 0.3.0 is offered, but the equal version still is not.
TEST_F(CheckTest, OffersOnlyNewerVersions) {
  struct Case {
    const char* version;
    bool allow_downgrades;
    const char* offered;  // nullptr: no update
  };
  const Case cases[] = {
      {"0.3.1-beta", false, nullptr},
      {"0.3.0", false, nullptr},
      {"0.3.1-alpha", false, nullptr},
      {"0.3.1", false, "0.3.1"},
      {"0.3.2-beta", false, "0.3.2-beta"},
      {"0.3.1-beta+2", false, "0.3.1-beta+2"},
      {"v0.4.0", false, "0.4.0"},
      {"vvv0.4.0", false, "0.4.0"},
      {"0.3.0", true, "0.3.0"},
      {"0.3.1-beta", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    UpdaterSettings flags;
    flags.allow_downgrades = c.allow_downgrades;
    auto result = check(manifest(c.version), {}, flags);
    // "No update" is a successful, empty optional, never an error, so an error result fails every
    // case here.
    ASSERT_TRUE(result) << result.error_message();
    if (!c.offered) {
      EXPECT_FALSE(*result);
    } else {
      ASSERT_TRUE(*result);
      EXPECT_EQ((*result)->version, c.offered);
    }
  }
}

// The manifest has no "version" but a "name" of v0.4.0, and the offer still reads 0.4.0: the
// version is taken from name, with its leading v dropped.
TEST_F(CheckTest, DescribesTheOfferedUpdate) {
  json body = manifest("0.4.0");
  body.erase("version");
  body["name"] = "v0.4.0";
  auto result = check(body);
  ASSERT_TRUE(result && *result) << result.error_message();
  const UpdateHandle& handle = **result;
  EXPECT_EQ(handle.download_url, "https://d.example.test/x64.exe");
  EXPECT_EQ(handle.signature, "c2ln");
  // program_name and restart_after_install are not in the manifest, so they come from the
  // environment or settings the fixture builds.
  EXPECT_EQ(handle.program_name, "Lorivex");
  EXPECT_TRUE(handle.restart_after_install);
  EXPECT_FALSE(handle.timeout);
  // rid is the id passed in, currentVersion comes from the environment, date and body come from
  // pub_date and notes, and rawJson is the whole manifest as served, including the name field used
  // in place of version.
  EXPECT_EQ(update_description(handle, 7), json({{"rid", 7},
                                                 {"currentVersion", "0.3.1-beta"},
                                                 {"version", "0.4.0"},
                                                 {"date", "2026-05-01T12:00:00Z"},
                                                 {"body", "Release notes"},
                                                 {"rawJson", body}}));

  // Without pub_date and notes, the description keeps both keys as JSON null, not as empty
  // strings.
  body.erase("pub_date");
  body.erase("notes");
  auto bare = check(body);
  ASSERT_TRUE(bare && *bare);
  auto description = update_description(**bare, 1);
  EXPECT_TRUE(description["date"].is_null());
  EXPECT_TRUE(description["body"].is_null());
}

// With no target, keys are tried in order "<target>-<installer kind>" then "<target>"; an
// installer kind that is not recognised drops the first key, as the fourth case's error shows. An
// explicit target is looked up alone, with no fallback. A body without `platforms` uses its
// top-level url.
TEST_F(CheckTest, ChoosesThePlatformEntry) {
  const json nsis = platform_entry("https://d.example.test/nsis.exe");
  const json plain = platform_entry("https://d.example.test/plain.exe");
  const json other = platform_entry("https://d.example.test/linux");
  const std::string fallback_error =
      "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found "
      "in the response `platforms` object";
  struct Case {
    // Null leaves the body without a `platforms` key, so only the top-level url and signature
    // remain.
    json platforms;  // null: flat form
    std::optional<std::string> target;
    std::string installer_kind;
    std::string expected;  // URL or error text
  };
  const Case cases[] = {
      {{{"windows-x86_64", plain}}, {}, "nsis", "https://d.example.test/plain.exe"},
      {{{"windows-x86_64", plain}, {"windows-x86_64-nsis", nsis}},
       {},
       "nsis",
       "https://d.example.test/nsis.exe"},
      {{{"linux-x86_64", other}}, {}, "nsis", fallback_error},
      {{{"windows-x86_64-nsis", nsis}},
       {},
       "unknown",
       "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response "
       "`platforms` object"},
      {{{"linux-x86_64", other}}, "linux-x86_64", "nsis", "https://d.example.test/linux"},
      {{{"windows-x86_64", plain}},
       "windows-aarch64",
       "nsis",
       "the platform `windows-aarch64` was not found in the response `platforms` object"},
      {nullptr, {}, "nsis", "https://d.example.test/flat.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Every body has a top-level url; the cases with `platforms` therefore show that the platforms
    // object wins over it.
    json body = {
        {"version", "0.4.0"}, {"url", "https://d.example.test/flat.exe"}, {"signature", "flat"}};
    if (!c.platforms.is_null()) body["platforms"] = c.platforms;
    env_.installer_kind = c.installer_kind;
    CheckArgs args;
    args.target = c.target;
    auto result = check(body, args);
    // The expected field holds either an offered URL or an exact error text; the https prefix
    // tells them apart.
    if (c.expected.starts_with("https://")) {
      ASSERT_TRUE(result && *result) << result.error_message();
      EXPECT_EQ((*result)->download_url, c.expected);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error_message(), c.expected);
    }
  }
}

// 204 is a successful "no update"; another failing status gives the generic fetch error; a body
// that is not JSON gives a decoding error; a manifest without url is refused.
TEST_F(CheckTest, HandlesStatusesAndBodies) {
  // Settings are built once and only the route is swapped per case, since the check helper would
  // install its own route instead.
  auto settings = settings_for({server_->url("/latest.json")});
  struct Case {
    json route;
    std::string expected;  // "" for no update; otherwise the start of the error
  };
  const Case cases[] = {
      {{{"status", 204}}, ""},
      {{{"status", 404}, {"body", "missing"}},
       "Could not fetch a valid release JSON from the remote"},
      {{{"status", 200}, {"body", "<html><body>Maintenance</body></html>"}},
       "error decoding response body: "},
      {route({{"version", "0.4.0"}}), "the `url` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route.dump());
    server_->set_routes({{"/latest.json", c.route}});
    auto result = check_for_update(settings, env_, {});
    if (c.expected.empty()) {
      ASSERT_TRUE(result) << result.error_message();
      EXPECT_FALSE(*result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error_message().starts_with(c.expected)) << result.error_message();
    }
  }
}

// Any failure moves on to the next endpoint, while a 204 ends the search with no update even
// though a later endpoint has one. A bare status failure records no error of its own: in the fifth
// case the refused connection's error survives the later 404, and in the last the
// missing-signature error does.
TEST_F(CheckTest, AsksEndpointsInOrderAndKeepsTheLastError) {
  // Port 1 has no listener, so connecting fails before any HTTP exchange.
  const std::string refused = "https://127.0.0.1:1/latest.json";  // nothing listens there
  server_->set_routes({{"/missing.json", {{"status", 404}}},
                       {"/bad.json", route({{"version", "0.4.0"}, {"url", "https://x.test/"}})},
                       {"/good.json", route(manifest("0.4.0"))},
                       {"/none.json", {{"status", 204}}}});
  struct Case {
    std::vector<std::string> endpoints;
    std::string expected;  // offered version, "null", or the start of the error
  };
  const Case cases[] = {
      {{server_->url("/missing.json"), server_->url("/good.json")}, "0.4.0"},
      {{refused, server_->url("/good.json")}, "0.4.0"},
      {{server_->url("/bad.json"), server_->url("/good.json")}, "0.4.0"},
      {{server_->url("/none.json"), server_->url("/good.json")}, "null"},
      {{refused, server_->url("/missing.json")}, "error sending request for url"},
      {{refused, server_->url("/bad.json"), server_->url("/missing.json")},
       "the `signature` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto result = check_for_update(settings_for(c.endpoints), env_, {});
    if (c.expected == "null") {
      ASSERT_TRUE(result) << result.error_message();
      EXPECT_FALSE(*result);
    } else if (c.expected == "0.4.0") {
      ASSERT_TRUE(result && *result) << result.error_message();
      EXPECT_EQ((*result)->version, "0.4.0");
    } else {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error_message().starts_with(c.expected)) << result.error_message();
    }
  }
  // An empty endpoint list is an error with this exact text rather than "no update".
  EXPECT_EQ(check_for_update(settings_for({}), env_, {}).error_message(),
            "Updater does not have any endpoints set.");
}

// The first request shows the default Accept, an added caller header and the User-Agent prefix;
// the second shows that a lowercase accept from the caller replaces the default instead of joining
// it.
TEST_F(CheckTest, SendsTheRequestHeadersAndSubstitutedUrl) {
  server_->set_routes({{"/u/windows/x86_64/0.3.1-beta/nsis", {{"status", 204}}},
                       {"/v/0.3.1-beta", {{"status", 204}}}});
  auto settings = settings_for(
      {server_->url("/u/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D/{{bundle_type}}")});
  CheckArgs args;
  args.headers = {{"X-Channel", "beta"}};
  auto first = check_for_update(settings, env_, args);
  ASSERT_TRUE(first) << first.error_message();

  args.headers = {{"accept", "text/plain"}};
  auto second =
      check_for_update(settings_for({server_->url("/v/{{current_version}}")}), env_, args);
  ASSERT_TRUE(second) << second.error_message();

  // Requests are kept in arrival order, so the last two are the two checks above.
  auto requests = server_->requests();
  ASSERT_GE(requests.size(), 2u);
  const json& a = requests[requests.size() - 2];
  const json& b = requests.back();
  EXPECT_EQ(a["path"], "/u/windows/x86_64/0.3.1-beta/nsis");
  EXPECT_EQ(a["headers"]["Accept"], "application/json");
  EXPECT_EQ(a["headers"]["X-Channel"], "beta");
  EXPECT_TRUE(a["headers"]["User-Agent"].get<std::string>().starts_with("lorivex-updater/"));
  EXPECT_EQ(b["path"], "/v/0.3.1-beta");
  EXPECT_EQ(b["headers"]["accept"], "text/plain");
  EXPECT_FALSE(b["headers"].contains("Accept"));
}

// A manifest whose unknown field "extra" nests arrays (or objects) so that
// the whole text is `depth` levels deep.
std::string nested_manifest(size_t depth, bool objects = false) {
  // The manifest's own object is level one and each opener adds a level: depth 3 with arrays ends
  // in "extra":[[1]], three levels in all.
  std::string body = manifest("0.4.0").dump();
  // The compact dump ends with the object's closing brace; it is removed so "extra" can be added
  // before it is closed again.
  body.pop_back();  // the closing brace
  body += R"(,"extra":)";
  for (size_t i = 1; i < depth; ++i) body += objects ? R"({"a":)" : "[";
  body += "1";
  for (size_t i = 1; i < depth; ++i) body += objects ? "}" : "]";
  return body + "}";
}

// Sixty-four levels are accepted and sixty-five refused, for arrays and objects alike, and a depth
// of 100000 gets the same depth error. Text that is not JSON gets the decoding error instead, even
// when its brackets go deeper than the limit.
TEST_F(CheckTest, RefusesManifestsNestedTooDeep) {
  const std::string too_deep =
      "the update manifest nests arrays and objects more than 64 levels deep";
  struct Case {
    std::string body;
    std::string expected;  // offered version, or the start of the error
  };
  const Case cases[] = {
      {nested_manifest(64), "0.4.0"},
      {nested_manifest(64, true), "0.4.0"},
      {nested_manifest(65), too_deep},
      {nested_manifest(65, true), too_deep},
      {nested_manifest(100000), too_deep},
      {nested_manifest(100000, true), too_deep},
      // Not JSON at all, however deep: the decoding error, as for any such body.
      {std::string(100000, '['), "error decoding response body: "},
  };
  auto settings = settings_for({server_->url("/latest.json")});
  for (const auto& c : cases) {
    // Only the start of each body is traced, since some bodies are 100000 characters long.
    SCOPED_TRACE(c.body.substr(0, 120));
    server_->set_routes({{"/latest.json", {{"status", 200}, {"body", c.body}}}});
    auto result = check_for_update(settings, env_, {});
    if (c.expected == "0.4.0") {
      ASSERT_TRUE(result && *result) << result.error_message();
      // The unknown "extra" field is kept in raw_json, so it must equal the whole parsed body.
      EXPECT_EQ((*result)->raw_json, json::parse(c.body));
    } else {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error_message().starts_with(c.expected)) << result.error_message();
    }
  }

  // Like any manifest that does not fit, it leaves the next endpoint to answer.
  server_->set_routes({{"/deep.json", {{"status", 200}, {"body", nested_manifest(100000)}}},
                       {"/good.json", route(manifest("0.4.0"))}});
  // A manifest refused for depth counts as a failed endpoint, so the second endpoint's offer is
  // returned.
  auto next = check_for_update(
      settings_for({server_->url("/deep.json"), server_->url("/good.json")}), env_, {});
  ASSERT_TRUE(next && *next) << next.error_message();
  EXPECT_EQ((*next)->raw_json, manifest("0.4.0"));
}

// The address is read by the URL Standard and fetched in its serialised form,
// so the scheme checked is the scheme fetched.
TEST_F(CheckTest, DownloadAddressesMustBeHttps) {
  // Each address is read the way the URL Standard reads it: the scheme and host are lower-cased,
  // dot segments are dropped, outer whitespace and inner tabs and newlines are removed, and a
  // non-ASCII host takes its xn-- form. Only https passes by default;
  // dangerous_insecure_transport_protocol adds http alone, with a different message. Relative and
  // hostless addresses fail while they are read.
  const std::string secure_only =
      "The update's download URL must use a secure protocol like `https`, not `";
  const std::string http_allowed = "The update's download URL must use `https` or `http`, not `";
  struct Case {
    const char* url;
    bool insecure_allowed;
    std::string error;    // "" when offered
    std::string fetched;  // the address the download asks, when offered
  };
  const Case cases[] = {
      {"https://d.example.test/x.exe", false, "", "https://d.example.test/x.exe"},
      {"HTTPS://D.Example.TEST/a/../x.exe", false, "", "https://d.example.test/x.exe"},
      {"\thttps://d.example.test/x.exe ", false, "", "https://d.example.test/x.exe"},
      {"ht\ntps://d.example.test/x.exe", false, "", "https://d.example.test/x.exe"},
      {"https://b\xC3\xBC"
       "cher.example.test/x",
       false, "", "https://xn--bcher-kva.example.test/x"},
      {"http://d.example.test/x.exe", false, secure_only + "http`.", ""},
      {"http://d.example.test/x.exe", true, "", "http://d.example.test/x.exe"},
      {"ftp://d.example.test/x.exe", false, secure_only + "ftp`.", ""},
      {"ftp://d.example.test/x.exe", true, http_allowed + "ftp`.", ""},
      {"file:///etc/passwd", false, secure_only + "file`.", ""},
      {"file:///etc/passwd", true, http_allowed + "file`.", ""},
      {"data:application/octet-stream,MZ", true, http_allowed + "data`.", ""},
      {"javascript:alert(1)", false, secure_only + "javascript`.", ""},
      {"/downloads/x.exe", false, "not an absolute URL", ""},
      {"https://", false, "missing host", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Each address is tried in both manifest forms, so the nested entry and the flat url are held
    // to the same rules.
    for (bool flat : {false, true}) {
      json body = manifest("0.4.0");
      if (flat) {
        body.erase("platforms");
        body["url"] = c.url;
        body["signature"] = "c2ln";
      } else {
        // Only the nested entry's url is replaced; its signature stays.
        body["platforms"]["windows-x86_64"]["url"] = c.url;
      }
      auto settings = settings_for({server_->url("/latest.json")});
      settings.dangerous_insecure_transport_protocol = c.insecure_allowed;
      server_->set_routes({{"/latest.json", route(body)}});
      auto result = check_for_update(settings, env_, {});
      if (c.error.empty()) {
        ASSERT_TRUE(result && *result) << result.error_message();
        EXPECT_EQ((*result)->download_url, c.fetched);
      } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error_message(), c.error);
      }
    }
  }
}

// Starting at /r1 takes nine redirects to reach /r10 and a tenth to reach the manifest, which
// still succeeds; starting at /r0 needs eleven and fails.
TEST_F(CheckTest, FollowsRedirectsUpToTen) {
  json routes = {{"/latest.json", route(manifest("0.4.0"))}};
  // /r0 -> /r1 -> ... -> /r10 -> /latest.json: eleven redirects in all.
  for (int i = 0; i <= 10; ++i) {
    std::string next = i == 10 ? "/latest.json" : "/r" + std::to_string(i + 1);
    routes["/r" + std::to_string(i)] = {{"status", 302}, {"headers", {{"Location", next}}}};
  }
  server_->set_routes(routes);
  auto ten = check_for_update(settings_for({server_->url("/r1")}), env_, {});
  ASSERT_TRUE(ten && *ten) << ten.error_message();
  auto eleven = check_for_update(settings_for({server_->url("/r0")}), env_, {});
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error_message().find("redirect"), std::string::npos) << eleven.error_message();
}

// The route delays its answer while the check allows only 300 ms, so the check must end with a
// timeout error instead of the manifest.
TEST_F(CheckTest, GivesUpAfterTheTimeOut) {
  server_->set_routes(
      {{"/slow.json", {{"status", 200}, {"body", manifest("0.4.0").dump()}, {"delay", 3}}}});
  CheckArgs args;
  args.timeout = std::chrono::milliseconds(300);
  auto result = check_for_update(settings_for({server_->url("/slow.json")}), env_, args);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error_message().find("timed out"), std::string::npos) << result.error_message();
}

// With no extra CA file, the test server's certificate fails verification;
// dangerous_accept_invalid_certs lets the same request through.
TEST_F(CheckTest, ChecksCertificatesUnlessToldNotTo) {
  server_->set_routes({{"/latest.json", route(manifest("0.4.0"))}});
  auto settings = settings_for({server_->url("/latest.json")});
  settings.test_only_extra_ca_file.clear();  // the test CA is unknown to the system
  auto refused = check_for_update(settings, env_, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error_message().starts_with("error sending request for url"))
      << refused.error_message();

  settings.dangerous_accept_invalid_certs = true;
  auto accepted = check_for_update(settings, env_, {});
  EXPECT_TRUE(accepted && *accepted) << accepted.error_message();
}

TEST_F(CheckTest, ChecksHostNamesUnlessToldNotTo) {
  server_->set_routes({{"/latest.json", route(manifest("0.4.0"))}});
  // The certificate names 127.0.0.1 only.
  auto settings = settings_for({server_->url("/latest.json", "localhost")});
  auto refused = check_for_update(settings, env_, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error_message().starts_with("error sending request for url"))
      << refused.error_message();

  settings.dangerous_accept_invalid_hostnames = true;
  auto accepted = check_for_update(settings, env_, {});
  EXPECT_TRUE(accepted && *accepted) << accepted.error_message();
}

// The server would answer this check, so a send error shows that the request went to the proxy and
// not straight to the server.
TEST_F(CheckTest, SendsThroughTheGivenProxy) {
  server_->set_routes({{"/latest.json", route(manifest("0.4.0"))}});
  CheckArgs args;
  args.proxy = "http://127.0.0.1:1";  // nothing listens: the request must fail there
  auto result = check_for_update(settings_for({server_->url("/latest.json")}), env_, args);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error_message().starts_with("error sending request for url"))
      << result.error_message();
}

// Six checks run at once and share settings and env_ by reference; a check that fails leaves its
// slot empty and fails the expectation below.
TEST_F(CheckTest, ChecksMayRunAtOnce) {
  server_->set_routes({{"/latest.json", route(manifest("0.4.0"))}});
  auto settings = settings_for({server_->url("/latest.json")});
  std::vector<std::optional<std::string>> versions(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < versions.size(); ++i) {
    threads.emplace_back([&, i] {
      auto result = check_for_update(settings, env_, {});
      if (result && *result) versions[i] = (*result)->version;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& v : versions) EXPECT_EQ(v, "0.4.0");
}

// Header names must be non-empty and free of spaces; values may hold a tab but not CR, LF or DEL;
// a proxy must parse as a URL. "*" means only the failure is checked, not its text.
TEST(CheckArgs, ValidatesHeadersAndProxy) {
  struct Case {
    json args;
    std::string error;  // "" when valid
  };
  auto headers = [](const std::string& name, const std::string& value) {
    return json{{"headers", json::array({json::array({name, value})})}};
  };
  const Case cases[] = {
      {headers("X-Ok", "value\twith tab"), ""},
      {headers("Bad Name", "v"), "invalid HTTP header name"},
      {headers("", "v"), "invalid HTTP header name"},
      {headers("X-Ok", "line\r\nbreak"), "failed to parse header value"},
      {headers("X-Ok", "del\x7f"), "failed to parse header value"},
      {{{"timeout", 15000}}, ""},
      {{{"proxy", "not a url"}}, "*"},
      {{{"proxy", "http://127.0.0.1:3128"}, {"target", "windows-x86_64"}}, ""},
  };
  for (const auto& c : cases) {
    auto args = parse_check_args(c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(args) << c.args.dump() << ": " << args.error_message();
    } else {
      ASSERT_FALSE(args) << c.args.dump();
      if (c.error != "*") {
        EXPECT_EQ(args.error_message(), c.error);
      }
    }
  }
}

// A default UpdaterEnvironment gives windows, x86_64 and nsis here. The version is percent-encoded
// byte by byte, so "+", the control byte and each byte of the two-byte character become %XX while
// dots and hyphens stay. Encoded placeholders are replaced as well, and an endpoint with no
// placeholders is returned as it is.
TEST(EndpointVariables, SubstitutesEncodedFormsFirstAndEscapesTheVersion) {
  UpdaterEnvironment env;
  env.current_version = "1.0.0-rc.1+build\x01\xc3\xa9";
  struct Case {
    const char* endpoint;
    const char* url;
  };
  for (const auto& c : {
           Case{"https://u.test/{{target}}-{{arch}}/{{bundle_type}}/{{current_version}}",
                "https://u.test/windows-x86_64/nsis/1.0.0-rc.1%2Bbuild%01%C3%A9"},
           Case{"https://u.test/%7B%7Btarget%7D%7D?v=%7B%7Bcurrent_version%7D%7D",
                "https://u.test/windows?v=1.0.0-rc.1%2Bbuild%01%C3%A9"},
           Case{"https://u.test/downloads/win/latest-beta.json",
                "https://u.test/downloads/win/latest-beta.json"},
       }) {
    EXPECT_EQ(substitute_endpoint(c.endpoint, env), c.url);
  }
}

}  // namespace
