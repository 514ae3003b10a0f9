// Z85, the channel key and the one-shot responder.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "shell/invoke.hpp"
#include "shell/z85.hpp"

namespace {

// These are the 85 Z85 characters, used to check that each character of a key belongs to the set.
constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, KnownVectors) {
  const std::vector<uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(hostkit::z85_encode(bytes).value(), "HelloWorld");
  EXPECT_EQ(hostkit::z85_encode({0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}).value(), "00000%nSc0");
}

// Z85 encodes groups of four bytes, so three bytes are refused rather than padded.
TEST(Z85, RefusesBadInput) { EXPECT_FALSE(hostkit::z85_encode({1, 2, 3}).ok()); }

// Twenty Z85 characters carry 16 bytes, and eight keys in a row must all differ.
TEST(InvokeKey, TwentyZ85CharactersFreshEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    const std::string key = hostkit::generate_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    ASSERT_EQ(key.find_first_not_of(kZ85Alphabet), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 8u);
}

// Records every answer under a mutex, because responders fire from several threads in these tests.
struct Sink {
  std::mutex mutex;
  std::vector<std::pair<bool, nlohmann::json>> answers;
  hostkit::InvokeResponder::Sink make() {
    return [this](bool ok, nlohmann::json value) {
      std::lock_guard lock(mutex);
      answers.emplace_back(ok, std::move(value));
    };
  }
};

TEST(InvokeResponder, FirstAnswerWinsAcrossThreads) {
  Sink sink;
  {
    hostkit::InvokeResponder responder(sink.make());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([responder, i] {
        if (i % 2) {
          responder.resolve(i);
        } else {
          responder.reject("no " + std::to_string(i));
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(responder.answered());
  }
  EXPECT_EQ(sink.answers.size(), 1u);
}

TEST(InvokeResponder, DroppedWithoutAnswerAnswersAnErrorOnce) {
  Sink sink;
  {
    hostkit::InvokeResponder responder(sink.make());
    // The error is sent once, when the last copy goes, not once per copy.
    hostkit::InvokeResponder copy = responder;  // copies share one answer
  }
  ASSERT_EQ(sink.answers.size(), 1u);
  EXPECT_FALSE(sink.answers[0].first);
  EXPECT_EQ(sink.answers[0].second, "the command was dropped without an answer");
}

TEST(InvokeResponder, AnsweredThenDroppedSendsNothingMore) {
  Sink sink;
  { hostkit::InvokeResponder(sink.make()).resolve(nullptr); }
  ASSERT_EQ(sink.answers.size(), 1u);
  EXPECT_TRUE(sink.answers[0].first);
  EXPECT_TRUE(sink.answers[0].second.is_null());
}

TEST(Headers, NamesCompareWithoutCase) {
  hostkit::Headers headers;
  headers["X-LX-Filename"] = "a.csv";
  headers["content-type"] = "application/json";
  EXPECT_EQ(headers.at("x-lx-filename"), "a.csv");
  EXPECT_EQ(headers.count("CONTENT-TYPE"), 1u);
  // Keys compare without case, so this overwrites the "content-type" entry and the map still holds
  // two entries.
  headers["Content-Type"] = "application/octet-stream";  // same entry
  EXPECT_EQ(headers.size(), 2u);
}

}  // namespace
