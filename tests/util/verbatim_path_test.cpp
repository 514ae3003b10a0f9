// The rule that turns a verbatim "\\?\C:\..." program path into the ordinary
// path written into the registry.
#include "platform/common/verbatim_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// why names the case in the failure message.
struct Case {
  const char* why;
  std::u16string input;
  std::u16string expected;
};

// Builds names and paths of exact lengths for the limit cases.
std::u16string repeat(char16_t c, size_t n) { return std::u16string(n, c); }

TEST(VerbatimPath, StripsOnlyWhenTheRestIsAnOrdinaryDrivePath) {
  // 255 units is the longest name component that is still stripped; 256 keeps the prefix.
  const std::u16string name255 = repeat(u'a', 255);
  const std::u16string name256 = repeat(u'a', 256);
  // "C:\" + 255 names... : build paths of exactly 260 and 261 units.
  const std::u16string path260 = u"C:\\" + repeat(u'b', 200) + u"\\" + repeat(u'c', 56);
  const std::u16string path261 = path260 + u"d";
  // "C:\" (3) + 200 + "\" (1) + 56 = 260 units, the longest whole path that is still stripped once
  // the prefix is gone; path261 is one unit over.
  ASSERT_EQ(path260.size(), 260u);

  // The prefix is removed only when the rest is an ordinary path naming the same file. That means
  // a letter drive followed by a backslash, and names that are non-empty and within length. Names
  // must not end in a dot or space, must not be "..", must hold no forbidden characters, control
  // characters or lone surrogates, and must not be reserved device names. Any other input comes
  // back unchanged, and the drive root alone is stripped.
  const Case cases[] = {
      {"plain verbatim drive path", u"\\\\?\\C:\\Program Files\\Lorivex\\lorivex.exe",
       u"C:\\Program Files\\Lorivex\\lorivex.exe"},
      {"lower-case drive letter", u"\\\\?\\d:\\x.exe", u"d:\\x.exe"},
      {"already ordinary", u"C:\\x\\lorivex.exe", u"C:\\x\\lorivex.exe"},
      {"UNC verbatim stays", u"\\\\?\\UNC\\server\\share\\a.exe",
       u"\\\\?\\UNC\\server\\share\\a.exe"},
      {"device namespace stays", u"\\\\.\\C:\\a.exe", u"\\\\.\\C:\\a.exe"},
      {"no backslash after colon", u"\\\\?\\C:a.exe", u"\\\\?\\C:a.exe"},
      {"drive is not a letter", u"\\\\?\\1:\\a.exe", u"\\\\?\\1:\\a.exe"},
      {"name of 255 units", u"\\\\?\\C:\\" + name255, u"C:\\" + name255},
      {"name of 256 units", u"\\\\?\\C:\\" + name256, u"\\\\?\\C:\\" + name256},
      {"260 units in all", u"\\\\?\\" + path260, path260},
      {"261 units in all", u"\\\\?\\" + path261, u"\\\\?\\" + path261},
      {"empty name", u"\\\\?\\C:\\a\\\\b.exe", u"\\\\?\\C:\\a\\\\b.exe"},
      {"trailing separator", u"\\\\?\\C:\\a\\", u"\\\\?\\C:\\a\\"},
      {"drive root only", u"\\\\?\\C:\\", u"C:\\"},
      {"name ends in dot", u"\\\\?\\C:\\dir.\\a.exe", u"\\\\?\\C:\\dir.\\a.exe"},
      {"name ends in space", u"\\\\?\\C:\\dir \\a.exe", u"\\\\?\\C:\\dir \\a.exe"},
      {"dot-dot name", u"\\\\?\\C:\\a\\..\\b.exe", u"\\\\?\\C:\\a\\..\\b.exe"},
      {"forward slash", u"\\\\?\\C:\\a/b.exe", u"\\\\?\\C:\\a/b.exe"},
      {"colon in name", u"\\\\?\\C:\\a:b.exe", u"\\\\?\\C:\\a:b.exe"},
      {"question mark", u"\\\\?\\C:\\a?.exe", u"\\\\?\\C:\\a?.exe"},
      {"asterisk", u"\\\\?\\C:\\a*.exe", u"\\\\?\\C:\\a*.exe"},
      {"pipe", u"\\\\?\\C:\\a|b.exe", u"\\\\?\\C:\\a|b.exe"},
      {"angle brackets", u"\\\\?\\C:\\<a>.exe", u"\\\\?\\C:\\<a>.exe"},
      {"quotation mark", u"\\\\?\\C:\\a\".exe", u"\\\\?\\C:\\a\".exe"},
      {"control character", u"\\\\?\\C:\\a\x1f.exe", u"\\\\?\\C:\\a\x1f.exe"},
      {"space U+0020 allowed", u"\\\\?\\C:\\a b.exe", u"C:\\a b.exe"},
      {"non-BMP name", u"\\\\?\\C:\\\U0001F6A2.exe", u"C:\\\U0001F6A2.exe"},
      {"lone high surrogate", u"\\\\?\\C:\\a" + std::u16string(1, char16_t(0xD83D)) + u".exe",
       u"\\\\?\\C:\\a" + std::u16string(1, char16_t(0xD83D)) + u".exe"},
      {"lone low surrogate", u"\\\\?\\C:\\" + std::u16string(1, char16_t(0xDE00)),
       u"\\\\?\\C:\\" + std::u16string(1, char16_t(0xDE00))},
      {"reserved directory", u"\\\\?\\C:\\con\\a.exe", u"\\\\?\\C:\\con\\a.exe"},
      {"reserved with extension", u"\\\\?\\C:\\x\\NUL.txt", u"\\\\?\\C:\\x\\NUL.txt"},
      {"reserved with space before dot", u"\\\\?\\C:\\Aux .exe", u"\\\\?\\C:\\Aux .exe"},
      {"COM9 reserved", u"\\\\?\\C:\\com9", u"\\\\?\\C:\\com9"},
      {"COM0 ordinary", u"\\\\?\\C:\\COM0", u"C:\\COM0"},
      {"LPT10 ordinary", u"\\\\?\\C:\\LPT10", u"C:\\LPT10"},
      {"reserved only before the last dot", u"\\\\?\\C:\\con.a.b", u"C:\\con.a.b"},
      {"leading dot keeps whole name", u"\\\\?\\C:\\.con", u"C:\\.con"},
      {"prefix of reserved name", u"\\\\?\\C:\\console.exe", u"C:\\console.exe"},
  };
  // why is printed so the failing case can be found among many similar ones.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::strip_verbatim_prefix(c.input), c.expected) << c.why;
  }
}

// Matching ignores ASCII case, looks only at the part before the last dot, and ignores spaces and
// dots at its end. A leading dot keeps the whole name, so ".con" is ordinary. Only COM1–COM9 and
// LPT1–LPT9 are reserved, and a full-width letter does not match.
TEST(VerbatimPath, ReservedDeviceNames) {
  const struct {
    std::u16string name;
    bool reserved;
  } cases[] = {
      {u"AUX", true},      {u"nul", true},   {u"Prn", true},     {u"cOn", true},
      {u"COM1", true},     {u"lpt9", true},  {u"con.txt", true}, {u"con .txt", true},
      {u"con..txt", true}, {u"COM", false},  {u"LPT0", false},   {u"con.a.b", false},
      {u".con", false},    {u"conx", false}, {u"", false},       {u"\uFF23ON", false},
  };
  for (const auto& c : cases) {
    // Each UTF-16 unit is narrowed to one char only to label the failure.
    EXPECT_EQ(platform::is_reserved_device_name(c.name), c.reserved)
        << std::string(c.name.begin(), c.name.end());
  }
}

}  // namespace
