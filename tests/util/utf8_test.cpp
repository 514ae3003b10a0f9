/*
 * Tests that invalid UTF-8 is repaired with replacement characters and that conversion between
 * UTF-8 and UTF-16 replaces lone surrogates.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

TEST(Utf8, RepairsWithOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE5\x88\x86", "\xE5\x88\x86"},
      {"\xC3\x28", "\xEF\xBF\xBD("},
      {"\xE5\x88", "\xEF\xBF\xBD"},                              // truncated sequence: one U+FFFD
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {std::string("\0x", 2), std::string("\0x", 2)},
  };
  // A truncated but otherwise valid prefix becomes one replacement, while bytes that can never
  // begin a valid sequence each get their own. An embedded NUL passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(util::utf8_repair(c.in), c.out);
}

TEST(Utf8, Utf16RoundTripReplacesLoneSurrogates) {
  EXPECT_EQ(util::utf16_to_utf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  // A lone high surrogate followed by a normal unit and a lone low surrogate on its own are each
  // replaced by one character.
  EXPECT_EQ(util::utf16_to_utf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(util::utf16_to_utf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(util::utf8_to_utf16("\xE5\x88\x86\xF0\x9F\x98\x80"), u"\u5206\U0001F600");
}
