// The asset scheme's handler as the back end calls it: small files are
// answered on the thread that received the request, large ones on a runtime
// worker, with the bytes serve_embedded_asset gives either way.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "shell/app_core.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/webview_setup.hpp"
#include "tests/assets/fixture_table.hpp"

namespace {

using manifest::fixture_asset_table;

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

TEST(AssetSchemeHandler, SmallFilesAreAnsweredInlineLargeOnesOnAWorker) {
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
  ASSERT_GT(manifest::find_asset(fixture_asset_table(), "/docs/big.txt")->plain_size,
            hostkit::kLargestAssetServedInline);

  auto core = core_serving_fixture();
  hostkit::SchemeHandler handler = hostkit::make_asset_scheme_handler(core);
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
      ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready) << c.path;
    } else {
      ASSERT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.path;
    }
    Answer answer = answered.get();
    EXPECT_EQ(answer.thread == std::this_thread::get_id(), c.inline_answer) << c.path;

    auto expected =
        hostkit::serve_embedded_asset(fixture_asset_table(), core->manifest.config, c.path);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(expected->table_path, c.served);
    EXPECT_EQ(answer.response.status, 200) << c.path;
    EXPECT_EQ(answer.response.content_type, expected->content_type) << c.path;
    EXPECT_EQ(answer.response.body, expected->body) << c.path;
  }
  // The worker's task lets go of the application state after answering;
  // the state must end here, not on its own worker.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (core.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(core.use_count(), 1);
}

}  // namespace
