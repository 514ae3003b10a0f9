/*
 * Checks the host's file-name helpers: decoding a percent-encoded header value, cleaning the
 * result into a suggested save name, and taking a name's extension and its filter label. The
 * header rows run through suggested_name, which chains decoding and sanitizing the same way each
 * time, so a changed row means a changed name offered to users.
 */
#include "host/src/file_name.hpp"

#include <gtest/gtest.h>

namespace {

using host::decode_file_name_header;
using host::file_filter_label;
using host::file_name_extension;
using host::sanitize_file_name;

// The name suggested for a header value, as the save command works it out.
std::string suggested_name(std::string_view header) {
  // A header the decoder refuses, an empty optional, falls back to host::kDefaultFileName.
  // Otherwise the decoded bytes go through sanitize_file_name, which can still give the default,
  // as the all-dot and all-space rows show.
  const auto decoded = decode_file_name_header(header);
  return decoded ? sanitize_file_name(*decoded) : std::string(host::kDefaultFileName);
}

// Each row pairs a raw header with its expected name. An escape without two hex digits after the
// percent sign stays literal, and decoding makes a single pass.
TEST(FileName, HeaderValueToSuggestedName) {
  struct Case {
    std::string header, name;
  } cases[] = {
      {"report.csv", "report.csv"},
      {"%E5%88%86%E9%95%9C.csv", "\xE5\x88\x86\xE9\x95\x9C.csv"},
      {"a%2Fb.csv", "a_b.csv"},
      {"%3Cx%3E.png", "_x_.png"},
      {"%09a.txt", "_a.txt"},  // TAB is replaced before trimming, so it stays as "_"
      {"\ta.txt", "_a.txt"},
      {"%41", "A"},
      {"%4", "%4"},
      {"x%4", "x%4"},
      {"%zz", "%zz"},
      {"%+A", "%+A"},
      {"%-A", "%-A"},
      {"a+b", "a+b"},
      {"%%41", "%A"},
      {"%2541", "%41"},  // one pass only
      {"%", "%"},
      {"%00.bin", "_.bin"},
      {"%C3%28", "\xEF\xBF\xBD("},
      {"%E5%88.txt", "\xEF\xBF\xBD.txt"},  // truncated sequence: one U+FFFD
      {"%C2%85x", "_x"},                   // U+0085 is a control, replaced, not trimmed
      {"%7F", "_"},
      {"a%3A%22%5C%7C%3F%2A", "a______"},
      {"...", "Lorivex"},
      {"   ", "Lorivex"},
      {"%20%20", "Lorivex"},
      {"", "Lorivex"},
      {". . .", ". ."},
      {"report...", "report"},
      {" a.csv ", "a.csv"},
      {"%C2%A0a.csv", "a.csv"},
      {"%E3%80%80a%E2%80%A8", "a"},  // ideographic space, line separator
      {"report. .", "report."},
      {"CON.txt", "CON.txt"},
      {".env", ".env"},
      {"\xE5\x88\x86.csv", "Lorivex"},  // raw UTF-8 is not visible ASCII
      {"a\x7F"
       "b",
       "Lorivex"},
      {"a\nb", "Lorivex"},
      {std::string("a\0b", 3), "Lorivex"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(suggested_name(c.header), c.name);
  }
}

// Raw bytes such as 0x1F or 0x80 make decoding fail, while tab, space and tilde pass. A percent
// escape can still yield any byte, NUL included, which sanitizing replaces later.
TEST(FileName, DecodingRejectsOnlyBytesOutsideVisibleAscii) {
  EXPECT_EQ(decode_file_name_header(""), "");
  EXPECT_EQ(decode_file_name_header("\t~ "), "\t~ ");
  EXPECT_EQ(decode_file_name_header("%00"), std::string(1, '\0'));
  EXPECT_FALSE(decode_file_name_header("\x1F"));
  EXPECT_FALSE(decode_file_name_header("\x80"));
}

// 500 single letters and 500 three-byte sequences make 2000 bytes plus the extension, and no
// length cap cuts them. A name of dots alone collapses to the default, and each slash becomes an
// underscore rather than being trimmed.
TEST(FileName, LongNamesAreKeptWhole) {
  std::string header, expected;
  for (int i = 0; i < 1000; ++i) {
    header += i % 2 ? "%E5%88%86" : "a";
    expected += i % 2 ? "\xE5\x88\x86" : "a";
  }
  EXPECT_EQ(suggested_name(header + ".png"), expected + ".png");
  EXPECT_EQ(suggested_name(std::string(1000, '.')), "Lorivex");
  EXPECT_EQ(suggested_name(std::string(1000, '/')), std::string(1000, '_'));
}

// nullopt means no extension at all, as in a bare name or one with only a leading dot, while an
// empty string means a trailing dot. The label is the upper-cased extension, with multi-letter
// expansions, and is checked only when an extension exists.
TEST(FileName, ExtensionAndFilterLabel) {
  struct Case {
    std::string name;
    std::optional<std::string> extension;
    std::string label;
  } cases[] = {
      {"report.csv", "csv", "CSV"},
      {"archive.tar.GZ", "GZ", "GZ"},
      {"\xE5\x88\x86\xE9\x95\x9C.csv", "csv", "CSV"},
      {"Lorivex", std::nullopt, ""},
      {".env", std::nullopt, ""},
      {"report.", "", ""},
      {". .", "", ""},
      {"..x", "x", "X"},
      {"a.stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"a.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
      {"a.\xEF\xAC\x81", "\xEF\xAC\x81", "FI"},  // the "fi" ligature expands
      {"a.i", "i", "I"},                         // root locale, not Turkish
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto extension = file_name_extension(c.name);
    EXPECT_EQ(extension, c.extension);
    if (extension) {
      EXPECT_EQ(file_filter_label(*extension), c.label);
    }
  }
}

}  // namespace
