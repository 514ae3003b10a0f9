/*
 * Tests WildcardPattern: a parameterised table checks that compiled patterns match whole texts and
 * keep their source text, and a second test checks that malformed bracket classes fail to compile.
 */
#include "manifest/wildcard.hpp"

#include <gtest/gtest.h>

namespace manifest {
namespace {

// One row: a pattern, a text, and whether the whole text is expected to match.
struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

class WildcardMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatch, MatchesWholeText) {
  const MatchCase& c = GetParam();
  auto pattern = WildcardPattern::compile(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error_message();
  EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
  // text() hands back the pattern's source string unchanged.
  EXPECT_EQ(pattern->text(), c.pattern);
}

// Inside a class, "]" placed first is literal, a "-" at either end is literal, and "*" and "?" are
// plain characters. Both "!" and "^" negate a class. "*a*a*a*b" against twenty a's has no "b" to
// end on, so it must come back false.
INSTANTIATE_TEST_SUITE_P(
    Table, WildcardMatch,
    testing::Values(
        // Literal text: whole, case-sensitive.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "main2", false}, MatchCase{"main", "mai", false},
        MatchCase{"main", "", false}, MatchCase{"", "", true}, MatchCase{"", "a", false},
        // A star takes any run, "/" included, also the empty one.
        MatchCase{"https://*", "https://a.example/p/q?x=1#f", true},
        MatchCase{"https://*", "https://", true}, MatchCase{"https://*", "http://a", false},
        MatchCase{"*", "", true}, MatchCase{"**", "a/b/c", true},
        MatchCase{"a*b*c", "aXXbYYc", true}, MatchCase{"a*b*c", "abcbc", true},
        MatchCase{"a*b*c", "aXXbYY", false}, MatchCase{"*.js", "dir/app.js", true},
        MatchCase{"*.js", "app.json", false}, MatchCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
        // One character, counted as a Unicode character, not a byte.
        MatchCase{"m?in", "main", true}, MatchCase{"m?in", "min", false},
        MatchCase{"?", "岚", true}, MatchCase{"??", "岚", false}, MatchCase{"?", "/", true},
        // Classes, ranges and negation.
        MatchCase{"[abc]x", "bx", true}, MatchCase{"[abc]x", "dx", false},
        MatchCase{"[a-z]1", "q1", true}, MatchCase{"[a-z]1", "Q1", false},
        MatchCase{"[!a-z]", "Q", true}, MatchCase{"[!a-z]", "q", false},
        MatchCase{"[^0-9]", "x", true}, MatchCase{"[^0-9]", "5", false},
        MatchCase{"[]]", "]", true}, MatchCase{"[!]]", "]", false}, MatchCase{"[!]]", "a", true},
        MatchCase{"[a-]", "-", true}, MatchCase{"[-a]", "-", true}, MatchCase{"[*?]", "*", true},
        MatchCase{"[*?]", "x", false}, MatchCase{"[岚-岛]", "岚", true},
        // Stray bytes that are not UTF-8 only match themselves.
        MatchCase{"a?b",
                  "a\xFF"
                  "b",
                  true},
        MatchCase{"a\xFF", "a\xFE", false}));

// The list covers unclosed classes, the empty classes "[]" and "[!]", and reversed ranges. Each
// error message must contain the pattern text.
TEST(WildcardCompile, ReportsMalformedClasses) {
  for (const char* bad : {"[", "[abc", "main[", "[!]", "[]", "[z-a]", "x[9-0]y"}) {
    auto pattern = WildcardPattern::compile(bad);
    ASSERT_FALSE(pattern.ok()) << bad;
    EXPECT_NE(pattern.error_message().find(bad), std::string::npos) << pattern.error_message();
  }
}

}  // namespace
}  // namespace manifest
