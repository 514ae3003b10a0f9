// Compares the URL parser with the answers of an independent URL
// implementation, recorded by url_oracle.mjs (or produced live when the
// LORIVEX_URL_CASES environment variable names a fresh file).

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "util/url.hpp"

namespace {

// The environment variable, when set, replaces the recorded file. The EXPECT only reports the
// path, and an unreadable file then makes the JSON parse throw, which fails the test.
nlohmann::json load_cases() {
  const char* override_path = std::getenv("LORIVEX_URL_CASES");
  const std::string path = override_path ? override_path : LORIVEX_URL_CASES_FILE;
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  return nlohmann::json::parse(in);
}

// Matches the recorded search and hash fields, which are empty both when the part is absent and
// when it is present but empty.
std::string with_prefix(const char* prefix, const std::optional<std::string>& part) {
  return part && !part->empty() ? prefix + *part : "";
}

TEST(UrlOracle, MatchesRecordedAnswers) {
  const auto cases = load_cases();
  // A lower bound on the case count catches a truncated or wrong case file.
  ASSERT_GT(cases.size(), 150u);
  for (const auto& c : cases) {
    const std::string input = c["input"];
    std::optional<util::Url> base;
    if (c.contains("base")) {
      auto parsed_base = util::Url::parse(c["base"].get<std::string>());
      ASSERT_TRUE(parsed_base) << c["base"];
      base = *parsed_base;
    }
    SCOPED_TRACE(c.dump());
    // The base is parsed first and passed as a pointer, with null meaning no base.
    const auto url = util::Url::parse(input, base ? &*base : nullptr);
    // Cases marked as failures must not parse at all; the href is printed only to explain an
    // unexpected success.
    if (c.value("failure", false)) {
      EXPECT_FALSE(url) << "parsed as " << (url ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url) << url.error_message();
    EXPECT_EQ(url->href(), c["href"]);
    EXPECT_EQ(url->scheme() + ":", c["protocol"]);
    EXPECT_EQ(url->username(), c["username"]);
    EXPECT_EQ(url->password(), c["password"]);
    EXPECT_EQ(url->host().value_or(""), c["hostname"]);
    EXPECT_EQ(url->port() ? std::to_string(*url->port()) : "", c["port"]);
    EXPECT_EQ(url->path(), c["pathname"]);
    EXPECT_EQ(with_prefix("?", url->query()), c["search"]);
    EXPECT_EQ(with_prefix("#", url->fragment()), c["hash"]);
    // A serialised URL reads back as itself.
    const auto again = util::Url::parse(url->href());
    // Parsing the serialised href without a base must give the same href back.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), url->href());
  }
}

}  // namespace
