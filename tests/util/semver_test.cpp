/*
 * Tests parsing, writing and ordering of semantic versions, including the order of build metadata,
 * which this Semver compares as a final tie-break.
 */
#include "util/semver.hpp"

#include <gtest/gtest.h>

using util::Semver;

// On a parse failure the EXPECT records the bad text, and a default Semver is returned so the
// comparisons that follow still run.
static Semver v(const char* text) {
  auto parsed = Semver::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : Semver{};
}

TEST(Semver, ParsesAndWritesNormalForm) {
  const Semver s = v("0.3.1-beta");
  EXPECT_EQ(s.major, 0u);
  EXPECT_EQ(s.minor, 3u);
  EXPECT_EQ(s.patch, 1u);
  ASSERT_EQ(s.pre.size(), 1u);
  EXPECT_EQ(s.pre[0], "beta");
  EXPECT_TRUE(s.build.empty());
  EXPECT_EQ(v("1.2.3-rc.1+build.5").to_string(), "1.2.3-rc.1+build.5");
}

TEST(Semver, RejectsMalformedText) {
  // Rejected texts include a missing part, a leading zero in a number or numeric pre-release
  // identifier, an empty identifier, a character outside the allowed set, a prefix, and a major
  // too large to hold.
  for (const char* bad : {"", "1", "1.2", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                          "1.2.3-a_b", "v1.2.3", "1.2.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(Semver::parse(bad).ok()) << bad;
  }
}

// Adjacent pairs are compared. "0.3.1-beta+2" precedes "0.3.1-beta.2" because the longer
// pre-release wins before the build is looked at. Numeric identifiers rank below alphanumeric
// ones, as "1.0.0-1" < "1.0.0-a" shows.
TEST(Semver, OrdersByPrecedenceWithBuildAsLastTieBreak) {
  const char* ascending[] = {"0.3.0",        "0.3.1-alpha",   "0.3.1-beta", "0.3.1-beta+2",
                             "0.3.1-beta.2", "0.3.1-beta.11", "0.3.1-rc",   "0.3.1",
                             "0.3.2-beta",   "1.0.0-1",       "1.0.0-a",    "1.0.0"};
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(v("1.0.0+a"), v("1.0.0+a"));
  // In build metadata, too, a numeric identifier ranks below an alphanumeric one.
  EXPECT_LT(v("1.0.0+1"), v("1.0.0+a"));
}

TEST(Semver, ComparesNumericBuildIdentifiersByValue) {
  // Build metadata may carry leading zeros; the value decides, and of two
  // texts of equal value the shorter ranks first, so only identical ones
  // are equal.
  const char* ascending[] = {"1.0.0+0",
                             "1.0.0+00",
                             "1.0.0+1",
                             "1.0.0+009",
                             "1.0.0+10",
                             "1.0.0+010",
                             "1.0.0+99999999999999999999",
                             "1.0.0+a",
                             "1.0.0+a.009",
                             "1.0.0+a.10"};
  // Both directions are checked so that operator> is tested independently of operator<. The
  // 20-digit build identifier parses and orders even though the same digits as a major are
  // rejected above.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(v(ascending[i + 1]), v(ascending[i])) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(v("1.0.0+009"), v("1.0.0+009"));
  // Equal value is not equality: "009" and "9" differ in text, so they compare unequal.
  EXPECT_NE(v("1.0.0+009"), v("1.0.0+9"));
  EXPECT_LT(v("1.0.0-beta+10"), v("1.0.0-beta.1+009"));  // the pre-release decides first
}
