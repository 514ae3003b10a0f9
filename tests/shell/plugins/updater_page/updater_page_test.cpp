// The updater's page commands from a real page in the real web view: the
// program composed like the host, the update endpoint on a loopback HTTPS
// server, releases signed with the minisign tool. One application runs on
// the main thread; the tests drive its page from a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "backends/gtk/gtk_gui.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/builder.hpp"
#include "tests/shell/plugins/updater_page/page_support.hpp"
#include "tests/shell/plugins/updater_page/test_app.hpp"
#include "tests/support/scratch_files.hpp"
#include "tests/support/webview_eval.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Holds the state every test shares: the scratch root, CA, server, signing key and main web view.
// main fills it before RUN_ALL_TESTS.
struct World {
  std::unique_ptr<test_files::ScratchFolder> root;
  std::unique_ptr<updater_test::TestPki> pki;
  std::unique_ptr<updater_test::HttpsServer> server;
  updater_test::MinisignKey key;
  std::shared_ptr<hostkit::Webview> page;
};
// This points at main's World for the run and is reset to null once the loop ends. The tests
// dereference it without checking.
World* world = nullptr;

std::string in_page(const std::string& body) {
  // Returns the script's result as JSON text, such as "null" or "\"0.3.1-beta\"", with a 30-second
  // limit.
  return testing_support::eval_in_page(*world->page, body, std::chrono::seconds(30));
}

json page_json(const std::string& body) {
  auto text = in_page(body);
  // Parsing does not throw. Malformed text is reported as a failure and the discarded value is
  // returned, so the later checks fail instead of crashing.
  auto value = json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

fs::path write_release(const std::string& name, size_t size) {
  std::string bytes(size, '\0');
  // The generator is seeded with size, so each size always yields the same bytes.
  std::mt19937 random(static_cast<unsigned>(size));
  for (auto& c : bytes) c = static_cast<char>(random());
  bytes[0] = 'M';  // an executable as the installer kinds go
  bytes[1] = 'Z';
  auto path = world->root->path() / "srv" / name;
  fs::create_directories(path.parent_path());
  test_files::write_file(path, bytes);
  return path;
}

// Checks from the page, then downloads with a page channel; answers the
// collected events and the command's answer or error text.
constexpr char kDownloadScript[] = R"js(
  const I = window.__HOSTKIT_INTERNALS__;
  const update = await I.invoke("plugin:updater|check", { timeout: 15000 });
  const events = [];
  const onEvent = I.transformCallback((message) => events.push(message));
  let answer = null, error = null;
  try {
    answer = await I.invoke("plugin:updater|%COMMAND%", { rid: update.rid, onEvent });
  } catch (e) {
    error = String(e);
  }
  return { events, answer, error };
)js";

// Replaces the single %COMMAND% placeholder, whose length is 9. For example, "download" yields
// "plugin:updater|download".
std::string download_script(const std::string& command) {
  std::string script = kDownloadScript;
  script.replace(script.find("%COMMAND%"), 9, command);
  return script;
}

// Lists the entries in the isolated tmp folder whose names contain "-updater-". A refused install
// must leave none behind.
std::vector<fs::path> updater_folders() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(world->root->path() / "tmp"))
    if (entry.path().filename().string().find("-updater-") != std::string::npos)
      found.push_back(entry.path());
  return found;
}

TEST(UpdaterFromThePage, CheckAnswersTheUpdateDescription) {
  // The version is served with a leading v, and the check answers "0.4.0" without it.
  auto manifest = updater_page::release_manifest("v0.4.0", world->server->url("/r.exe"), "sig");
  world->server->set_routes({{"/latest.json", {{"body", manifest.dump()}}}});

  auto update = page_json(
      "return await window.__HOSTKIT_INTERNALS__.invoke('plugin:updater|check', "
      "{ timeout: 15000 });");
  ASSERT_TRUE(update.is_object()) << update;
  EXPECT_TRUE(update["rid"].is_number_unsigned());
  EXPECT_EQ(update["currentVersion"], "0.3.1-beta");
  EXPECT_EQ(update["version"], "0.4.0");
  EXPECT_EQ(update["date"], "2026-12-01T08:30:00Z");
  EXPECT_EQ(update["body"], "Faster storyboard export");
  // rawJson returns the manifest exactly as served.
  EXPECT_EQ(update["rawJson"], manifest);

  auto requests = world->server->requests();
  ASSERT_FALSE(requests.empty());
  // The last logged request is the check's, and it asks for JSON.
  EXPECT_EQ(requests.back()["path"], "/latest.json");
  EXPECT_EQ(requests.back()["headers"]["Accept"], "application/json");
}

TEST(UpdaterFromThePage, NoContentMeansNoUpdate) {
  // A 204 answer makes the check resolve to null instead of failing.
  world->server->set_routes({{"/latest.json", {{"status", 204}}}});
  EXPECT_EQ(in_page("return await window.__HOSTKIT_INTERNALS__.invoke("
                    "'plugin:updater|check', { timeout: 15000 });"),
            "null");
}

TEST(UpdaterFromThePage, DeeplyNestedManifestOnlyEndsTheCheck) {
  // Valid JSON of about 200 KB whose unknown field nests arrays 100,000 deep.
  std::string body =
      updater_page::release_manifest("0.4.0", world->server->url("/r.exe"), "sig").dump();
  // Dropping the closing brace lets the extra field be appended inside the same object.
  body.pop_back();
  body += R"(,"extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  world->server->set_routes({{"/latest.json", {{"body", body}}}});

  EXPECT_EQ(in_page(R"js(
    try {
      await window.__HOSTKIT_INTERNALS__.invoke("plugin:updater|check", { timeout: 15000 });
      return "answered";
    } catch (e) {
      return String(e);
    }
  )js"),
            "\"the update manifest nests arrays and objects more than 64 levels deep\"");
  // The program goes on and answers the page.
  EXPECT_EQ(in_page("return await window.__HOSTKIT_INTERNALS__.invoke('plugin:app|version');"),
            "\"0.3.1-beta\"");
}

TEST(UpdaterFromThePage, ProgressReachesThePageInOrder) {
  // At 700 KiB, both transfer styles must report chunk lengths that add up to exactly this size.
  constexpr size_t kSize = 700 * 1024;
  auto release = write_release("progress.exe", kSize);
  struct Case {
    const char* name;
    json route_extra;
    // This holds the contentLength expected in the Started event: the size when the header is
    // sent, and null for the chunked transfer.
    json content_length;
  } cases[] = {
      {"with Content-Length", json::object(), kSize},
      {"chunked", {{"chunks", 5}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json route = {{"body_file", release.string()}};
    // The extras are merged into the base route; for example, chunks 5 switches to chunked
    // transfer.
    route.update(c.route_extra);
    world->server->set_routes(
        {{"/latest.json",
          {{"body",
            updater_page::release_manifest("0.4.0", world->server->url("/progress.exe"), "unused")
                .dump()}}},
         {"/progress.exe", route}});

    auto result = page_json(download_script("download"));
    ASSERT_TRUE(result["error"].is_null()) << result["error"];
    EXPECT_TRUE(result["answer"].is_number_unsigned()) << result["answer"];
    const auto& events = result["events"];
    // At least Started, one Progress and Finished are required.
    ASSERT_GE(events.size(), 3u) << events;
    EXPECT_EQ(events.front(),
              json({{"event", "Started"}, {"data", {{"contentLength", c.content_length}}}}));
    EXPECT_EQ(events.back(), json({{"event", "Finished"}}));
    size_t sum = 0;
    // Every event between the first and the last must be Progress, and their chunkLength values
    // are summed.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["event"], "Progress") << i;
      sum += events[i]["data"]["chunkLength"].get<size_t>();
    }
    EXPECT_EQ(sum, kSize);
    auto downloads = world->server->requests();
    // The download asks for octet-stream, unlike the check, which asks for JSON.
    EXPECT_EQ(downloads.back()["headers"]["Accept"], "application/octet-stream");
  }
}

TEST(UpdaterFromThePage, BadSignatureInstallsNothing) {
  auto signed_release = write_release("signed.exe", 4096);
  auto signature =
      updater_test::minisign_sign(world->key, signed_release, "timestamp:1\tversion:0.4.0");
  auto served = write_release("served.exe", 4097);  // other bytes than the signed ones
  world->server->set_routes({{"/latest.json",
                              {{"body", updater_page::release_manifest(
                                            "0.4.0", world->server->url("/served.exe"), signature)
                                            .dump()}}},
                             {"/served.exe", {{"body_file", served.string()}}}});

  // In one step, and in two (download, then install the downloaded bytes).
  auto one_step = page_json(download_script("download_and_install"));
  // Verification comes after the transfer, so the command fails even though the event stream ends
  // with Finished.
  EXPECT_EQ(one_step["error"], "The signature verification failed");
  EXPECT_EQ(one_step["events"].back(), json({{"event", "Finished"}}));

  auto two_steps = page_json(updater_page::kCheckDownloadInstallScript);
  EXPECT_EQ(two_steps, "The signature verification failed");

  // Neither failed install may leave an updater folder in the isolated tmp.
  EXPECT_TRUE(updater_folders().empty());
  // The program goes on and answers the page.
  EXPECT_EQ(in_page("return await window.__HOSTKIT_INTERNALS__.invoke('plugin:app|version');"),
            "\"0.3.1-beta\"");
}

TEST(UpdaterFromThePage, ReleasedOrUnknownHandlesAreRefused) {
  world->server->set_routes(
      {{"/latest.json",
        {{"body",
          updater_page::release_manifest("0.4.0", world->server->url("/r.exe"), "s").dump()}}}});
  // After the check, resources close releases the handle. Three calls then try to use it: the
  // closed rid, the rid plus 2^32, and a call without onEvent.
  auto answer = page_json(R"js(
    const I = window.__HOSTKIT_INTERNALS__;
    const update = await I.invoke("plugin:updater|check", { timeout: 15000 });
    await I.invoke("plugin:resources|close", { rid: update.rid });
    const refusal = async (args) => {
      try {
        await I.invoke("plugin:updater|download", args);
        return "downloaded";
      } catch (e) {
        return String(e);
      }
    };
    const onEvent = I.transformCallback(() => {});
    return {
      rid: update.rid,
      closed: await refusal({ rid: update.rid, onEvent }),
      wrapped: await refusal({ rid: 4294967296 + update.rid, onEvent }),
      noChannel: await refusal({ rid: update.rid }),
    };
  )js");
  const auto rid = answer["rid"].get<uint32_t>();
  EXPECT_EQ(answer["closed"], "resource id " + std::to_string(rid) + " is invalid");
  // 4294967296 + rid would equal rid if cut to 32 bits, but it is refused as a type error before
  // any handle lookup.
  EXPECT_EQ(answer["wrapped"], "invalid type for `rid`, expected u32");
  // The missing channel is reported even though the rid is closed, so the argument shape is
  // checked before the handle.
  EXPECT_EQ(answer["noChannel"], "missing field `onEvent`");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // World lives on main's stack, and world is cleared before main returns.
  World state;
  world = &state;
  state.root = std::make_unique<test_files::ScratchFolder>();
  // The environment is isolated before the CA, the keys or the program write anything, so all of
  // them use the scratch folders.
  updater_page::isolate_user_environment(state.root->path());
  state.pki =
      std::make_unique<updater_test::TestPki>(updater_test::make_test_pki(state.root->path()));
  state.server = std::make_unique<updater_test::HttpsServer>(*state.pki, state.root->path());
  state.key = updater_test::make_minisign_key(state.root->path(), "release");

  updater_page::TestUpdaterSettings settings{state.server->url("/latest.json"),
                                             state.key.pubkey_setting, state.pki->ca_cert.string()};
  hostkit::Builder builder(gtk::create_gui);
  updater_page::compose_like_host(builder, settings);
  // The app is built rather than run, so a handle exists for the driver thread while run_loop
  // occupies this thread.
  auto app = builder.build(updater_page::test_manifest(settings));
  if (!app) {
    fprintf(stderr, "build failed: %s\n", app.error_message().c_str());
    return 1;
  }
  const hostkit::AppHandle handle = (*app)->handle();

  // The result starts as 1, so the process exits non-zero if the page never loads.
  std::atomic<int> result{1};
  std::thread driver([&] {
    // The loop polls up to 400 times, 50 ms apart, so about 20 seconds for the main web view to
    // exist.
    for (int i = 0; i < 400 && !state.page; ++i) {
      state.page = handle.get_webview("main");
      if (!state.page) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The tests start only once the page's internals and document body are both present.
    if (state.page && testing_support::wait_in_page(
                          *state.page, "window.__HOSTKIT_INTERNALS__ && document.body")) {
      result = RUN_ALL_TESTS();
    } else {
      fprintf(stderr, "the page did not load\n");
    }
    // On success or failure, this thread releases its web view reference and ends the loop, so
    // run_loop returns and main can join.
    state.page.reset();
    handle.exit(0);
  });
  (*app)->run_loop();
  driver.join();
  // The stack World is about to go away, so the pointer is cleared.
  world = nullptr;
  return result;
}
