/*
 * Table-driven tests of the deep-link plugin's text handling: reading configured schemes from
 * settings JSON, picking one link from a process command line, writing a string list as compact
 * JSON, strictly parsing a page's payload, and wrapping a list into an event-dispatch script.
 * compact_json_list output is handed unchanged to deep_link_event_script, which is the path a link
 * takes to the page. When LORIVEX_NODE is defined, one test runs the produced script in a
 * JavaScript engine and checks that the listener receives exactly the original strings.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/plugins/deep_link/command_line_link.hpp"
#include "shell/plugins/deep_link/compact_json_list.hpp"
#include "shell/plugins/deep_link/deep_link_payload.hpp"
#include "shell/plugins/deep_link/deep_link_settings.hpp"

namespace {

using namespace hostkit;
using Strings = std::vector<std::string>;

TEST(DeepLinkSettings, SchemesOfOneRecordOrAListOfRecords) {
  struct Case {
    const char* json;
    std::optional<Strings> schemes;  // nothing: no settings
  } cases[] = {
      {R"({"desktop": {"schemes": ["lorivex"]}})", Strings{"lorivex"}},
      {R"({"desktop": [{"schemes": ["a", "b"]}, {"schemes": ["c"]}], "mobile": []})",
       Strings{"a", "b", "c"}},
      {R"({"desktop": []})", Strings{}},
      {R"({"desktop": {"schemes": []}})", Strings{}},
      {R"(null)", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"desktop": null})", std::nullopt},
      {R"({"desktop": {"schemes": "lorivex"}})", std::nullopt},
      {R"({"desktop": {"schemes": ["lorivex", 1]}})", std::nullopt},
      {R"({"desktop": [{"schemes": ["a"]}, {}]})", std::nullopt},
      {R"(["lorivex"])", std::nullopt},
  };
  // "desktop" may be one record or an array of records whose schemes join in order. Any missing
  // schemes key, non-array, or non-string entry turns the whole result into std::nullopt rather
  // than a partial list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(configured_schemes(nlohmann::json::parse(c.json)), c.schemes);
  }
}

// Exactly one argument after the executable must be an absolute URL of a configured scheme. The
// scheme is lower-cased, tabs and newlines are removed, outer spaces are trimmed and inner spaces
// are percent-encoded. An invalid port (99999), extra arguments or a second link yield nothing.
TEST(DeepLinkCommandLine, OneAbsoluteUrlOfAConfiguredScheme) {
  const Strings schemes = {"lorivex", "other"};
  const std::string exe = "C:\\Program Files\\Lorivex\\lorivex.exe";
  struct Case {
    Strings arguments;
    std::optional<std::string> link;
  } cases[] = {
      {{exe, "lorivex:Open"}, "lorivex:Open"},
      {{exe, "LORIVEX:Open"}, "lorivex:Open"},
      {{exe, "LoRiVeX://board/12?x=a b#c"}, "lorivex://board/12?x=a%20b#c"},
      {{exe, "  lorivex:a\tb\n "}, "lorivex:ab"},
      {{exe, "other:x"}, "other:x"},
      {{exe, "lorivex:a\"b\\c"}, "lorivex:a\"b\\c"},
      {{exe, "https://example.com/"}, std::nullopt},
      {{exe, "lorivex2:Open"}, std::nullopt},
      {{exe, "lorivex"}, std::nullopt},
      {{exe, "Open"}, std::nullopt},
      {{exe, ""}, std::nullopt},
      {{exe, "lorivex://h:99999/"}, std::nullopt},
      {{exe}, std::nullopt},
      {{}, std::nullopt},
      {{exe, "lorivex:Open", "--flag"}, std::nullopt},
      {{exe, "lorivex:a", "lorivex:b"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    EXPECT_EQ(command_line_deep_link(c.arguments, schemes), c.link);
  }
  // With no configured schemes, no link is accepted.
  EXPECT_EQ(command_line_deep_link(Strings{exe, "lorivex:Open"}, Strings{}), std::nullopt);
  // Configured schemes compare byte for byte with the lower-cased scheme.
  EXPECT_EQ(command_line_deep_link(Strings{exe, "lorivex:Open"}, Strings{"LORIVEX"}), std::nullopt);
}

TEST(CompactJsonList, EscapesOnlyWhatJsonRequires) {
  struct Case {
    Strings items;
    std::string json;
  } cases[] = {
      {{}, "[]"},
      {{""}, R"([""])"},
      {{"lorivex:Open", "lorivex:b"}, R"(["lorivex:Open","lorivex:b"])"},
      {{"a\"b\\c"}, R"(["a\"b\\c"])"},
      {{"\b\t\n\f\r"}, R"(["\b\t\n\f\r"])"},
      {{std::string("\0\x01\x0b\x1f ", 5)}, R"(["\u0000\u0001\u000b\u001f "])"},
      {{"a/b\x7f\xE2\x80\xA8\xE5\x88\x86"}, "[\"a/b\x7f\xE2\x80\xA8\xE5\x88\x86\"]"},
  };
  for (const auto& c : cases) {
    const std::string json = compact_json_list(c.items);
    EXPECT_EQ(json, c.json);
    // Parsing the output must give back the same strings, including the embedded NUL.
    EXPECT_EQ(nlohmann::json::parse(json).get<Strings>(), c.items);  // reads back exactly
  }
}

// Only a top-level array of strings, each an absolute URL, is accepted, and the URLs come back
// normalized. Any BOM, vertical tab (not JSON whitespace), trailing text or comma, invalid UTF-8
// byte, or lone surrogate escape rejects the whole payload.
TEST(DeepLinkPayload, StrictArrayOfAbsoluteUrls) {
  struct Case {
    std::string payload;
    std::optional<Strings> urls;  // nothing: the event is ignored
  } cases[] = {
      {R"(["lorivex:Open"])", Strings{"lorivex:Open"}},
      {" \t\r\n[ \"LORIVEX:Open\" , \"https://EXAMPLE.com\" ]\n ",
       Strings{"lorivex:Open", "https://example.com/"}},
      {R"(["lorivex:a\"b\\c"])", Strings{"lorivex:a\"b\\c"}},
      {R"(["lorivex:\u00e9"])", Strings{"lorivex:%C3%A9"}},
      {"[]", Strings{}},
      {R"(["lorivex:Open", "not a url"])", std::nullopt},
      {R"(["lorivex:Open", 1])", std::nullopt},
      {R"(["lorivex:Open", null])", std::nullopt},
      {R"([["lorivex:Open"]])", std::nullopt},
      {R"("lorivex:Open")", std::nullopt},
      {R"({"url": "lorivex:Open"})", std::nullopt},
      {R"(["lorivex:Open"] x)", std::nullopt},
      {R"(["lorivex:Open"][])", std::nullopt},
      {R"(["lorivex:Open",])", std::nullopt},
      {R"(["lorivex:Open")", std::nullopt},
      {"\xEF\xBB\xBF[\"lorivex:Open\"]", std::nullopt},
      {"[\"lorivex:\xFF\"]", std::nullopt},
      {R"(["lorivex:\ud800"])", std::nullopt},
      {"", std::nullopt},
      {"[\"lorivex:Open\"]\v", std::nullopt},
      // Nesting of any depth is read and dropped without recursing.
      {"[\"lorivex:Open\"," + std::string(200000, '[') + std::string(200000, ']') + "]",
       std::nullopt},
      {std::string(200000, '['), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 80));
    EXPECT_EQ(read_deep_link_payload(c.payload), c.urls);
  }
}

TEST(DeepLinkPayload, EventScriptCarriesTheListVerbatim) {
  // The list text is placed unchanged as the detail of a CustomEvent named lx:deep-link.
  EXPECT_EQ(
      deep_link_event_script(compact_json_list({"lorivex:Open"})),
      "window.dispatchEvent(new CustomEvent('lx:deep-link', { detail: [\"lorivex:Open\"] }))");
  EXPECT_EQ(deep_link_event_script(compact_json_list({"lorivex:a\"b\\c", "lorivex:x"})),
            "window.dispatchEvent(new CustomEvent('lx:deep-link', { detail: "
            "[\"lorivex:a\\\"b\\\\c\",\"lorivex:x\"] }))");
}

#ifdef LORIVEX_NODE
// Runs the event script in a real JavaScript engine and reads back what the
// page's listener would see.
TEST(DeepLinkPayload, EventScriptGivesThePageTheExactTexts) {
  // The texts include a quote, a backslash, an apostrophe, a closing script tag, U+2028 and
  // non-ASCII, each of which could change the meaning of the script if it were mis-escaped.
  const Strings urls = {"lorivex:a\"b\\c", "lorivex:x'y</script>", "lorivex:\xE2\x80\xA8/",
                        "lorivex:\xE5\x88\x86?q#f"};
  // The process id in the file name keeps concurrent test runs from sharing one file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("lorivex_deep_link_" + std::to_string(::getpid()) + ".js");
  {
    std::ofstream js(file);
    // Minimal CustomEvent and window objects make dispatchEvent print [type, detail] as JSON on
    // standard output.
    js << "globalThis.CustomEvent = class { constructor(t, o) { this.type = t; this.detail = "
          "o.detail; } };\n"
          "globalThis.window = { dispatchEvent(e) { process.stdout.write(JSON.stringify([e.type, "
          "e.detail])); } };\n"
       << deep_link_event_script(compact_json_list(urls)) << ";\n";
  }
  // Both the engine path and the script path are quoted, so paths containing spaces still work.
  FILE* pipe =
      ::popen((std::string("\"") + LORIVEX_NODE + "\" \"" + file.string() + "\"").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  while (const size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  // A status of 0 means the engine ran the script without error.
  EXPECT_EQ(::pclose(pipe), 0);
  std::filesystem::remove(file);
  // Parses without exceptions: bad output becomes a discarded value, which fails the is_array
  // check and shows the raw output.
  const auto seen = nlohmann::json::parse(output, nullptr, false);
  ASSERT_TRUE(seen.is_array()) << output;
  EXPECT_EQ(seen[0], "lx:deep-link");
  EXPECT_EQ(seen[1].get<Strings>(), urls);
}
#endif

}  // namespace
