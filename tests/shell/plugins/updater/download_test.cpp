// Downloads from a real HTTPS server on 127.0.0.1, with progress messages.
#include <gtest/gtest.h>

#include "shell/plugins/updater/download.hpp"
#include "tests/shell/plugins/updater/server_fixture.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

using nlohmann::json;
using namespace hostkit;
using namespace updater_test;
using test_files::write_file;

// download() serves one route at /release.exe and fetches it; the events passed to the callback
// are kept in order, so tests can check their sequence.
class DownloadTest : public ServerTest {
 protected:
  struct Outcome {
    util::Result<std::vector<uint8_t>> bytes;
    std::vector<json> events;
  };

  // Downloads need no endpoints, so the default settings list none.
  Outcome download(const json& route, DownloadArgs args = {}, HeaderList handle_headers = {},
                   UpdaterSettings settings = settings_for({})) {
    server_->set_routes({{"/release.exe", route}});
    return download_from(server_->url("/release.exe"), args, std::move(handle_headers), settings);
  }

  // The handle carries only the URL and headers, and on failure the events already sent are
  // returned with the error, so tests can show that Finished was never sent.
  static Outcome download_from(const std::string& url, DownloadArgs args = {},
                               HeaderList handle_headers = {},
                               const UpdaterSettings& settings = settings_for({})) {
    UpdateHandle handle;
    handle.download_url = url;
    handle.headers = std::move(handle_headers);
    std::vector<json> events;
    auto buffer = download_update(handle, args, settings,
                                  [&](const json& event) { events.push_back(event); });
    if (!buffer) return {std::move(buffer).error(), std::move(events)};
    return {std::vector<uint8_t>(buffer->bytes().begin(), buffer->bytes().end()),
            std::move(events)};
  }

  // The bytes the Progress messages announced.
  static size_t progress_total(const std::vector<json>& events) {
    size_t sum = 0;
    for (const auto& event : events)
      if (event["event"] == "Progress") sum += event["data"]["chunkLength"].get<size_t>();
    return sum;
  }

  // The expected sequence is Started with the announced length (a number, or null), at least one
  // Progress holding only event and data, then Finished; the chunk lengths must add up to `total`.
  static void expect_progress(const std::vector<json>& events, const json& content_length,
                              size_t total) {
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(),
              json({{"event", "Started"}, {"data", {{"contentLength", content_length}}}}));
    EXPECT_EQ(events.back(), json({{"event", "Finished"}}));
    size_t sum = 0;
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["event"], "Progress");
      ASSERT_EQ(events[i].size(), 2u);
      sum += events[i]["data"]["chunkLength"].get<size_t>();
    }
    EXPECT_EQ(sum, total);
  }

  // Byte i is (i*31+7) mod 256; as 31 is odd, the pattern repeats only every 256 bytes (7, 38, 69,
  // ...), so a chunk out of order or missing changes the result.
  static std::string payload(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 31 + 7);
    return s;
  }
};

// The file is served with its length, so Started carries 300000, and at that size the body arrives
// in more than one chunk.
TEST_F(DownloadTest, ReadsTheWholeBodyWithProgress) {
  std::string body = payload(300000);
  write_file(dir_->path() / "release.bin", body);
  auto outcome =
      download({{"status", 200}, {"body_file", (dir_->path() / "release.bin").string()}});
  ASSERT_TRUE(outcome.bytes) << outcome.bytes.error_message();
  EXPECT_EQ(*outcome.bytes, bytes_of(body));
  expect_progress(outcome.events, 300000, body.size());
  EXPECT_GT(outcome.events.size(), 3u);  // more than one chunk
}

// A chunked body announces no length, so Started carries JSON null, yet every byte is still
// counted in Progress.
TEST_F(DownloadTest, StartedCarriesNullWithoutContentLength) {
  std::string body = payload(50000);
  write_file(dir_->path() / "chunked.bin", body);
  auto outcome = download(
      {{"status", 200}, {"body_file", (dir_->path() / "chunked.bin").string()}, {"chunks", 4}});
  ASSERT_TRUE(outcome.bytes) << outcome.bytes.error_message();
  EXPECT_EQ(*outcome.bytes, bytes_of(body));
  expect_progress(outcome.events, nullptr, body.size());
}

// An empty body sends neither Started nor Progress; Finished alone is sent.
TEST_F(DownloadTest, EmptyBodyGivesOnlyFinished) {
  auto outcome = download({{"status", 200}, {"body", ""}});
  ASSERT_TRUE(outcome.bytes) << outcome.bytes.error_message();
  EXPECT_TRUE(outcome.bytes->empty());
  EXPECT_EQ(outcome.events, std::vector<json>{json({{"event", "Finished"}})});
}

// The message gives the status code and its reason phrase inside backticks, with a placeholder
// phrase for a code that has none, such as 599. No event is sent, so Started comes only after a
// successful status.
TEST_F(DownloadTest, ReportsErrorStatusesWithTheirReasonPhrase) {
  struct Case {
    int status;
    const char* error;
  };
  for (const auto& c :
       {Case{404, "`Download request failed with status: 404 Not Found`"},
        Case{503, "`Download request failed with status: 503 Service Unavailable`"},
        Case{599, "`Download request failed with status: 599 <unknown status code>`"}}) {
    auto outcome = download({{"status", c.status}, {"body", "error page"}});
    ASSERT_FALSE(outcome.bytes);
    EXPECT_EQ(outcome.bytes.error_message(), c.error);
    EXPECT_TRUE(outcome.events.empty());
  }
}

// The default Accept is application/octet-stream. Headers in the arguments replace the handle's
// headers as a whole, so X-From is dropped, and ACCEPT in any case stops the default Accept from
// being added.
TEST_F(DownloadTest, SendsAcceptUnlessGivenAndArgumentHeadersReplaceTheHandles) {
  ASSERT_TRUE(download({{"status", 200}, {"body", "x"}}, {}, {{"X-From", "handle"}}).bytes);
  DownloadArgs args;
  args.headers = HeaderList{{"ACCEPT", "*/*"}};
  ASSERT_TRUE(download({{"status", 200}, {"body", "x"}}, args, {{"X-From", "handle"}}).bytes);
  auto requests = server_->requests();
  ASSERT_GE(requests.size(), 2u);
  const json& a = requests[requests.size() - 2]["headers"];
  const json& b = requests.back()["headers"];
  EXPECT_EQ(a["Accept"], "application/octet-stream");
  EXPECT_EQ(a["X-From"], "handle");
  EXPECT_EQ(b["ACCEPT"], "*/*");
  EXPECT_FALSE(b.contains("X-From"));
  EXPECT_FALSE(b.contains("Accept"));
}

TEST_F(DownloadTest, HonoursTheGivenTimeOut) {
  DownloadArgs args;
  args.timeout = std::chrono::milliseconds(300);
  auto outcome = download({{"status", 200}, {"body", "late"}, {"delay", 3}}, args);
  ASSERT_FALSE(outcome.bytes);
  EXPECT_NE(outcome.bytes.error_message().find("timed out"), std::string::npos)
      << outcome.bytes.error_message();
}

// The limit is 1 MiB (1048576 bytes). A body of exactly that size succeeds whether or not its
// length is announced; one byte more fails either way. A length announced beyond the limit fails
// even though only two bytes would follow, and an endless stream fails too.
TEST_F(DownloadTest, EndsAtTheSizeLimit) {
  constexpr uint64_t kLimit = 1 << 20;
  auto settings = settings_for({});
  settings.download_size_limit = kLimit;
  write_file(dir_->path() / "at-limit.bin", payload(kLimit));
  write_file(dir_->path() / "over-limit.bin", payload(kLimit + 1));
  const std::string too_large = "the download is larger than the limit of 1048576 bytes";
  struct Case {
    const char* name;
    json route;
    std::string error;  // "" when the download succeeds
  };
  const std::string at_limit = (dir_->path() / "at-limit.bin").string();
  const std::string over_limit = (dir_->path() / "over-limit.bin").string();
  const Case cases[] = {
      {"endless, no length", {{"endless", true}}, too_large},
      {"one byte over, no length", {{"body_file", over_limit}, {"chunks", 3}}, too_large},
      {"announced beyond the limit",
       {{"body", "MZ"}, {"headers", {{"Content-Length", "5000000000"}}}},
       too_large},
      {"one byte over, announced", {{"body_file", over_limit}}, too_large},
      {"at the limit, no length", {{"body_file", at_limit}, {"chunks", 3}}, ""},
      {"at the limit, announced", {{"body_file", at_limit}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = download(c.route, {}, {}, settings);
    // Even on failure the Progress events never announce more than the limit, so no byte past it
    // is reported.
    EXPECT_LE(progress_total(outcome.events), kLimit);
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.bytes) << outcome.bytes.error_message();
      EXPECT_EQ(outcome.bytes->size(), kLimit);
      EXPECT_EQ(outcome.events.back(), json({{"event", "Finished"}}));
    } else {
      ASSERT_FALSE(outcome.bytes);
      EXPECT_EQ(outcome.bytes.error_message(), c.error);
      EXPECT_TRUE(outcome.events.empty() || outcome.events.back() != json({{"event", "Finished"}}));
    }
  }
}

// With a 1 s stall limit, a server that stops before its head or partway through the body ends the
// download with a send error naming the URL and the idle time, and Finished is never sent.
TEST_F(DownloadTest, EndsWhenTheServerStopsSending) {
  auto settings = settings_for({});
  settings.download_stall_timeout = std::chrono::seconds(1);
  const std::string body(200000, 'x');
  for (const char* stall : {"head", "body"}) {
    SCOPED_TRACE(stall);
    auto outcome = download({{"body", body}, {"stall", stall}}, {}, {}, settings);
    ASSERT_FALSE(outcome.bytes);
    EXPECT_TRUE(outcome.bytes.error_message().starts_with("error sending request for url ("))
        << outcome.bytes.error_message();
    EXPECT_TRUE(outcome.bytes.error_message().ends_with("): no data received for 1 s"))
        << outcome.bytes.error_message();
    EXPECT_TRUE(outcome.events.empty() || outcome.events.back() != json({{"event", "Finished"}}));
  }
}

// A plain http address is refused before any connection is tried; once plain transport is allowed
// the request is sent and fails to connect on port 1, which matches "onnect" in either "Connect"
// or "connect".
TEST_F(DownloadTest, AsksOnlyOverHttpsUnlessPlainTransportIsAllowed) {
  // Nothing listens on port 1: a request that is sent at all is refused there.
  auto refused = download_from("http://127.0.0.1:1/release.exe");
  ASSERT_FALSE(refused.bytes);
  EXPECT_NE(refused.bytes.error_message().find("\"http\" not supported"), std::string::npos)
      << refused.bytes.error_message();

  auto settings = settings_for({});
  settings.dangerous_insecure_transport_protocol = true;
  auto sent = download_from("http://127.0.0.1:1/release.exe", {}, {}, settings);
  ASSERT_FALSE(sent.bytes);
  EXPECT_NE(sent.bytes.error_message().find("onnect"), std::string::npos)
      << sent.bytes.error_message();
}

// A value counts only if it is ASCII decimal digits with at most one leading "+" and fits in 64
// bits, so 18446744073709551616 overflows to nullopt. Empty text, a bare sign, a minus, inner
// spaces, hex and digits from other scripts all give nullopt.
TEST(ContentLength, CountsOnlyPlainDecimalValues) {
  struct Case {
    const char* value;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {"123", 123},
      {"0", 0},
      {"+5", 5},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // ARABIC-INDIC DIGIT ONE
  };
  for (const auto& c : cases) EXPECT_EQ(parse_content_length(c.value), c.expected) << c.value;
}

}  // namespace
