/*
 * Checks the geometry file reader and writer against each other and against fixed text. A
 * parameterised table lists inputs that must make parse_geometry_file fail as a whole, covering
 * numbers out of range or in the wrong form, wrong value kinds, wrong record shapes, malformed
 * UTF-8 or escapes, NUL bytes, trailing text and extreme nesting. The accepted forms include
 * records as objects with keys in any order, records as arrays of ten values in table order, and
 * skipped extra keys. Stress cases feed 100 MB inputs. Writer tests pin the exact pretty text and
 * check that reading it back yields the same cache.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/plugins/window_state/geometry_file_reader.hpp"
#include "shell/plugins/window_state/geometry_file_writer.hpp"

namespace hostkit {
namespace {

using namespace std::string_literals;

// Fields in table order, so records read like the file.
WindowGeometry geometry(uint32_t w, uint32_t h, int32_t x, int32_t y, int32_t px, int32_t py,
                        bool maximized, bool visible, bool decorated, bool fullscreen) {
  return {w, h, x, y, px, py, maximized, visible, decorated, fullscreen};
}

// A record's members with `replace` substituted for the fullscreen member.
std::string members(const std::string& last = "\"fullscreen\": false") {
  // The default produces exactly the members of kMain. Callers append ", ..." to add extra keys,
  // or pass another last member in place of fullscreen; for example, "\"other\": 1" leaves
  // fullscreen out entirely.
  return R"("width": 1360, "height": 860, "x": 10, "y": 20, "prev_x": 1, "prev_y": 2,
            "maximized": true, "visible": false, "decorated": false, )" +
         last;
}

// Places the members under the label "main", so file_with(members()) parses to {{"main", kMain}}.
std::string file_with(const std::string& record_members) {
  return "{\"main\": {" + record_members + "}}";
}

// Matches members() value for value: 1360×860 at (10, 20), previous position (1, 2), maximized
// true, and the other three flags false.
const WindowGeometry kMain = geometry(1360, 860, 10, 20, 1, 2, true, false, false, false);

// The name also becomes the test name through the lambda at the end of the instantiation, so it
// may hold only letters, digits and underscores.
struct UnusableCase {
  const char* name;
  std::string text;
};

class UnusableFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableFile, IsRejectedAsAWhole) {
  // A good record for another label must not survive either.
  auto parsed = parse_geometry_file(GetParam().text);
  // Only ok() is checked. width_2_pow_32, for instance, holds a valid "ok" record beside the bad
  // "main" one, and the whole parse must still fail.
  EXPECT_FALSE(parsed.ok()) << GetParam().name;
}

// The numeric bounds are one step outside the accepted range: 4294967296 is UINT32_MAX + 1,
// 2147483648 is INT32_MAX + 1, and -2147483649 is INT32_MIN - 1. The array form needs exactly ten
// entries, so nine and eleven are both rejected. The NUL cases use the s suffix because a plain
// literal would end the string at the first NUL. The deep cases pair 200000 unclosed brackets, or
// 1000 opens against 999 closes and a brace, with an otherwise valid record.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFile,
    ::testing::Values(
        UnusableCase{"missing_fullscreen", "{\"main\": {" + members("\"other\": 1") + "}}"},
        UnusableCase{"duplicate_key", file_with(members() + ", \"width\": 1360")},
        UnusableCase{"negative_width",
                     R"({"main": {"width": -1, "height": 1, "x": 0, "y": 0, "prev_x": 0,
                         "prev_y": 0, "maximized": false, "visible": true, "decorated": true,
                         "fullscreen": false}})"},
        UnusableCase{"width_2_pow_32",
                     "{\"ok\": [1,1,0,0,0,0,false,true,true,false], \"main\": [4294967296, 1, "
                     "0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"x_as_fraction",
                     "{\"main\": [1, 1, 10.0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"width_exponent",
                     "{\"main\": [1e3, 1, 0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"x_above_i32",
                     "{\"main\": [1, 1, 2147483648, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"y_below_i32",
                     "{\"main\": [1, 1, 0, -2147483649, 0, 0, false, true, true, false]}"},
        UnusableCase{
            "huge_integer",
            "{\"main\": [1, 1, 0, 99999999999999999999999, 0, 0, false, true, true, false]}"},
        UnusableCase{"leading_zero", "{\"main\": [01, 1, 0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"quoted_number",
                     "{\"main\": [\"1\", 1, 0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"bool_as_number", "{\"main\": [1, 1, 0, 0, 0, 0, 0, true, true, false]}"},
        UnusableCase{"bool_capitalised", "{\"main\": [1, 1, 0, 0, 0, 0, True, true, true, false]}"},
        UnusableCase{"bool_quoted", file_with(members("\"fullscreen\": \"false\""))},
        UnusableCase{"null_value", file_with(members("\"fullscreen\": null"))},
        UnusableCase{"text_after_final_brace", file_with(members()) + " x"},
        UnusableCase{"second_object_after", file_with(members()) + "{}"},
        UnusableCase{"array_of_nine", "{\"main\": [1, 1, 0, 0, 0, 0, false, true, true]}"},
        UnusableCase{"array_of_eleven",
                     "{\"main\": [1, 1, 0, 0, 0, 0, false, true, true, false, 1]}"},
        UnusableCase{"record_is_number", "{\"main\": 5}"},
        UnusableCase{"top_level_array", "[" + file_with(members()) + "]"},
        UnusableCase{"top_level_string", "\"main\""}, UnusableCase{"empty_file", ""},
        UnusableCase{"only_whitespace", " \n\t "},
        UnusableCase{"byte_order_mark", "\xEF\xBB\xBF" + file_with(members())},
        UnusableCase{"trailing_comma", "{\"main\": {" + members() + ",}}"},
        UnusableCase{"truncated", file_with(members()).substr(0, 60)},
        UnusableCase{"invalid_utf8_label",
                     "{\"ma\xC3\x28in\": [1, 1, 0, 0, 0, 0, false, true, true, false]}"},
        UnusableCase{"overlong_utf8_key", file_with(members() + ", \"\xC0\xAF\": 1")},
        UnusableCase{"lone_surrogate_escape", file_with(members() + ", \"\\ud800\": 1")},
        UnusableCase{"raw_newline_in_string", file_with(members() + ", \"a\nb\": 1")},
        UnusableCase{"nul_between_tokens",
                     "{\"main\":\0 [1, 1, 0, 0, 0, 0, false, true, true, false]}"s},
        UnusableCase{"nul_in_string",
                     "{\"ma\0in\": [1, 1, 0, 0, 0, 0, false, true, true, false]}"s},
        UnusableCase{"nul_after_end", file_with(members()) + std::string(1, '\0')},
        UnusableCase{"deep_unclosed_extra_value",
                     file_with(members() + ", \"deep\": " + std::string(200000, '['))},
        UnusableCase{"deep_mismatched_extra_value",
                     file_with(members() + ", \"deep\": " + std::string(1000, '[') +
                               std::string(999, ']') + "}")},
        UnusableCase{"deep_top_level", std::string(1'000'000, '{')}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case must parse and equal its expected cache exactly, labels included.
TEST(GeometryFileReader, AcceptsTheReadForm) {
  struct Case {
    const char* name;
    std::string text;
    GeometryCache expected;
  };
  const Case cases[] = {
      {"empty object", " { } ", {}},
      {"keys in any order, whitespace everywhere",
       "\r\n{\t\"main\"\n:\n{ \"fullscreen\" : false , \"decorated\":false,\"visible\":false,"
       "\"maximized\":true,\"prev_y\":2,\"prev_x\":1,\"y\":20,\"x\":10,\"height\":860,"
       "\"width\":1360 } }\n\n",
       {{"main", kMain}}},
      {"array form",
       "{\"main\": [1360, 860, 10, 20, 1, 2, true, false, false, false]}",
       {{"main", kMain}}},
      {"extra keys of any kind are skipped",
       file_with(members() + R"(, "note": "x\"y\u00e9", "n": -1.5e-3, "l": [1, {"a": [null]}],
                 "o": {}, "e": [], "t": true, "f": false, "z": null)"),
       {{"main", kMain}}},
      {"range limits",
       "{\"w\": [4294967295, 0, -2147483648, 2147483647, -0, 0, false, true, true, true]}",
       {{"w", geometry(4294967295u, 0, INT32_MIN, INT32_MAX, 0, 0, false, true, true, true)}}},
      {"escaped and non-ASCII labels",
       "{\"a\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\": [1,2,3,4,5,6,false,true,true,false],"
       " \"\xE5\xB2\x9A\": [1,2,3,4,5,6,false,true,true,false]}",
       {{"a\"\\/\n\xC3\xA9\xF0\x9F\x98\x80", geometry(1, 2, 3, 4, 5, 6, false, true, true, false)},
        {"\xE5\xB2\x9A", geometry(1, 2, 3, 4, 5, 6, false, true, true, false)}}},
      {"deep extra value",
       file_with(members() + ", \"deep\": " + std::string(200000, '[') + std::string(200000, ']')),
       {{"main", kMain}}},
  };
  // ASSERT_TRUE stops the loop at the first case that fails to parse, so later cases are not
  // checked after it.
  for (const auto& c : cases) {
    auto parsed = parse_geometry_file(c.text);
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error_message();
    EXPECT_EQ(*parsed, c.expected) << c.name;
  }
}

TEST(GeometryFileReader, SurvivesHundredMegabyteFiles) {
  // 100u << 20 is 104857600 bytes.
  constexpr size_t kSize = 100u << 20;
  // Valid: one extra key whose value is a 100 MB string.
  std::string big = file_with(members() + ", \"pad\": \"");
  big.append(kSize, 'a');
  big += "\"}}";
  auto parsed = parse_geometry_file(big);
  ASSERT_TRUE(parsed.ok()) << parsed.error_message();
  EXPECT_EQ(parsed->at("main"), kMain);

  // Unusable: 100 MB of nesting in an extra value that never closes.
  std::string deep = file_with(members() + ", \"deep\": ");
  // The test passes only if the reader returns an error for this depth rather than ending the
  // process.
  deep.append(kSize, '[');
  EXPECT_FALSE(parse_geometry_file(deep).ok());
}

TEST(GeometryFileWriter, WritesTheExactPrettyForm) {
  GeometryCache cache = {{"main", kMain},
                         {"a\"b\n\x01", geometry(1, 2, -3, -4, 5, 6, false, true, true, true)}};
  EXPECT_EQ(format_geometry_file(cache),
            "{\n"
            "  \"a\\\"b\\n\\u0001\": {\n"
            "    \"width\": 1,\n"
            "    \"height\": 2,\n"
            "    \"x\": -3,\n"
            "    \"y\": -4,\n"
            "    \"prev_x\": 5,\n"
            "    \"prev_y\": 6,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": true\n"
            "  },\n"
            "  \"main\": {\n"
            "    \"width\": 1360,\n"
            "    \"height\": 860,\n"
            "    \"x\": 10,\n"
            "    \"y\": 20,\n"
            "    \"prev_x\": 1,\n"
            "    \"prev_y\": 2,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": false,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
  // An empty cache is written as two characters, with no inner line break.
  EXPECT_EQ(format_geometry_file({}), "{}");
}

// The second label contains a tab and \x1F. The reader rejects raw control characters in strings
// (see raw_newline_in_string), so this round trip passes only if the writer escapes them; the
// extreme values test the number formatting at its limits.
TEST(GeometryFileWriter, ReadsBackWhatItWrote) {
  GeometryCache cache = {{"main", kMain},
                         {"\xE5\xB2\x9A\t\x1F", geometry(4294967295u, 0, INT32_MIN, INT32_MAX, 0, 0,
                                                         true, true, true, true)}};
  auto parsed = parse_geometry_file(format_geometry_file(cache));
  ASSERT_TRUE(parsed.ok()) << parsed.error_message();
  EXPECT_EQ(*parsed, cache);
}

}  // namespace
}  // namespace hostkit
