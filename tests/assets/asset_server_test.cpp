// The asset scheme's server as the back end calls it: small files are
// answered on the thread that received the request, large ones on a runtime
// worker, and the large files a served page names are decoded ahead and
// answered at once; the bytes are serve_embedded_asset's either way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "shell/app_core.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/asset_server.hpp"
#include "tests/assets/fixture_table.hpp"

namespace {

using manifest::fixture_asset_table;
using namespace std::chrono_literals;

struct Answer {
  std::thread::id thread;
  hostkit::SchemeResponse response;
};

std::shared_ptr<hostkit::AppCore> core_serving_fixture() {
  manifest::AppManifest m;
  m.assets = std::make_shared<const manifest::EmbeddedAssetTable>(fixture_asset_table());
  return std::make_shared<hostkit::AppCore>(std::move(m),
                                            std::vector<std::unique_ptr<hostkit::Plugin>>{});
}

// One request; the future holds its answer and the thread that gave it.
std::future<Answer> request(hostkit::AssetServer& server, const std::string& path) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  hostkit::SchemeRequest request;
  request.method = "GET";
  request.url = "hostkit://localhost" + path;
  server.serve(std::move(request), [promise](hostkit::SchemeResponse response) {
    promise->set_value({std::this_thread::get_id(), std::move(response)});
  });
  return answered;
}

bool answered_inline(std::future<Answer>& answered) {
  return answered.wait_for(0s) == std::future_status::ready &&
         answered.get().thread == std::this_thread::get_id();
}

void expect_served(const hostkit::AppCore& core, const Answer& answer, const std::string& path) {
  auto expected = hostkit::serve_embedded_asset(fixture_asset_table(), core.manifest.config, path);
  ASSERT_TRUE(expected.ok()) << path;
  EXPECT_EQ(answer.response.status, 200) << path;
  EXPECT_EQ(answer.response.content_type, expected->content_type) << path;
  EXPECT_EQ(answer.response.body, expected->body) << path;
}

// A request for `path` answered by a decode on a worker, with the stored bytes.
void expect_decoded_on_a_worker(hostkit::AssetServer& server, const hostkit::AppCore& core,
                                const std::string& path) {
  auto answered = request(server, path);
  ASSERT_EQ(answered.wait_for(60s), std::future_status::ready) << path;
  Answer answer = answered.get();
  EXPECT_NE(answer.thread, std::this_thread::get_id()) << path;
  expect_served(core, answer, path);
}

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

size_t big_file_size() {
  return manifest::find_asset(fixture_asset_table(), "/docs/big.txt")->plain_size;
}

TEST(AssetServer, SmallFilesAreAnsweredInlineLargeOnesOnAWorker) {
  struct Case {
    const char* path;
    const char* served;  // the stored file
    bool inline_answer;
  };
  const Case cases[] = {
      {"/index.html", "/index.html", true},
      {"/noise.bin", "/noise.bin", true},
      {"/docs/big.txt", "/docs/big.txt", false},  // above the inline bound
      {"/docs/big", "/index.html", true},         // a client route: the entry page
  };
  ASSERT_GT(big_file_size(), hostkit::kLargestAssetServedInline);

  auto core = core_serving_fixture();
  auto server = std::make_shared<hostkit::AssetServer>(core);
  hostkit::SchemeHandler handler = hostkit::AssetServer::handler(server);
  for (const Case& c : cases) {
    std::promise<Answer> promise;
    auto answered = promise.get_future();
    hostkit::SchemeRequest request;
    request.method = "GET";
    request.url = std::string("hostkit://localhost") + c.path + "?v=1#top";
    handler(std::move(request), [&promise](hostkit::SchemeResponse response) {
      promise.set_value({std::this_thread::get_id(), std::move(response)});
    });
    if (c.inline_answer) {
      // Answered before the handler returned, on this thread.
      ASSERT_EQ(answered.wait_for(0s), std::future_status::ready) << c.path;
    } else {
      ASSERT_EQ(answered.wait_for(60s), std::future_status::ready) << c.path;
    }
    Answer answer = answered.get();
    EXPECT_EQ(answer.thread == std::this_thread::get_id(), c.inline_answer) << c.path;
    EXPECT_EQ(hostkit::serve_embedded_asset(fixture_asset_table(), core->manifest.config, c.path)
                  ->table_path,
              c.served);
    expect_served(*core, answer, c.path);
  }
  // The worker's task lets go of the application state after answering;
  // the state must end here, not on its own worker.
  EXPECT_TRUE(eventually([&] { return core.use_count() == 1; }));
}

// admin.html names docs/big.txt (relative, with a query) as a preload and
// small scripts, which are not worth decoding ahead.
TEST(AssetServer, AFileThePageNamesIsDecodedAheadAndAnsweredOnceAtOnce) {
  auto core = core_serving_fixture();
  auto server = std::make_shared<hostkit::AssetServer>(core);
  request(*server, "/admin").get();  // served as /admin.html
  ASSERT_TRUE(eventually([&] { return server->bytes_held_ahead() == big_file_size(); }));

  auto first = request(*server, "/docs/big.txt?v=2");
  ASSERT_TRUE(answered_inline(first));
  EXPECT_EQ(server->bytes_held_ahead(), 0u);
  // Once only: the next request decodes again, on a worker.
  expect_decoded_on_a_worker(*server, *core, "/docs/big.txt");
  EXPECT_TRUE(eventually([&] { return core.use_count() == 1; }));
}

TEST(AssetServer, ARequestThatComesBeforeTheDecodeEndsIsAnsweredWhenItEnds) {
  auto core = core_serving_fixture();
  auto server = std::make_shared<hostkit::AssetServer>(core);
  // Every worker busy, so the decode ahead waits in the queue.
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<unsigned> busy{0};
  for (unsigned i = 0; i < workers; ++i) {
    core->runtime().spawn([&busy, released] {
      ++busy;
      released.wait();
    });
  }
  ASSERT_TRUE(eventually([&] { return busy.load() == workers; }));
  request(*server, "/admin.html").get();

  auto answered = request(*server, "/docs/%62ig.txt");  // the same file, spelt otherwise
  EXPECT_EQ(answered.wait_for(0s), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(answered.wait_for(60s), std::future_status::ready);
  Answer answer = answered.get();
  expect_served(*core, answer, "/docs/big.txt");
  EXPECT_EQ(server->bytes_held_ahead(), 0u);
  EXPECT_TRUE(eventually([&] { return core.use_count() == 1; }));
}

TEST(AssetServer, WhatNoPageAskedForIsLetGo) {
  auto core = core_serving_fixture();
  auto server = std::make_shared<hostkit::AssetServer>(core);
  request(*server, "/admin.html").get();
  ASSERT_TRUE(eventually([&] { return server->bytes_held_ahead() == big_file_size(); }));
  server->forget_decoded_ahead();
  EXPECT_EQ(server->bytes_held_ahead(), 0u);
  expect_decoded_on_a_worker(*server, *core, "/docs/big.txt");
  EXPECT_TRUE(eventually([&] { return core.use_count() == 1; }));
}

}  // namespace
