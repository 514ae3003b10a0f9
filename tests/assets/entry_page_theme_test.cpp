// The entry pages' inline theme scripts, run by node against a minimal
// document: the saved choice (or "system") decides the theme before the
// first paint.

#include <gtest/gtest.h>

#include "tests/assets/test_support.hpp"

namespace {

// Unknown or unreadable saved values fall back to "system", which then follows the dark
// preference, with light when none is given.
TEST(EntryPageTheme, SavedChoiceOrSystemPreferenceIsApplied) {
  struct Case {
    const char* setup;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"stored": "dark"})", R"({"theme":"dark","dark":true,"colorScheme":"dark"})"},
      {R"({"stored": "light", "prefersDark": true})",
       R"({"theme":"light","dark":false,"colorScheme":"light"})"},
      {R"({"stored": "system", "prefersDark": true})",
       R"({"theme":"system","dark":true,"colorScheme":"dark"})"},
      {R"({"prefersDark": false})", R"({"theme":"system","dark":false,"colorScheme":"light"})"},
      {R"({"stored": "purple", "prefersDark": true})",
       R"({"theme":"system","dark":true,"colorScheme":"dark"})"},
      {R"({"storageThrows": true})", R"({"theme":"system","dark":false,"colorScheme":"light"})"},
  };
  const std::string frontend = FRONTEND_DIR;
  std::string setups = "[";
  std::string expected;
  // All cases go to one node run as a JSON array; the separator is added once anything follows
  // "[". The harness prints one line per setup in the same order.
  for (const Case& c : cases) {
    setups += std::string(setups.size() > 1 ? "," : "") + c.setup;
    expected += std::string(c.expected) + "\n";
  }
  setups += "]";
  // Both entry pages must give identical results for the same setups.
  for (const char* page : {"/index.html", "/admin.html"}) {
    auto r = asset_test::run_command("node " + asset_test::shell_quote(THEME_HARNESS) + " " +
                                     asset_test::shell_quote(frontend + page) + " " +
                                     asset_test::shell_quote(setups));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, expected) << page;
  }
}

}  // namespace
