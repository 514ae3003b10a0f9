/*
 * Tests reading an update manifest from parsed JSON and the RFC 3339 date parser it relies on. A
 * manifest gives a version, optional notes and `pub_date`, and either a `platforms` map of url and
 * signature pairs or a flat top-level url and signature. Errors are checked as exact message text.
 * The date tests pin what is accepted, including leap seconds, and how accepted values are written
 * back.
 */
#include <gtest/gtest.h>

#include "shell/plugins/updater/rfc3339.hpp"
#include "shell/plugins/updater/update_manifest.hpp"

namespace {

using nlohmann::json;
using namespace hostkit;

TEST(UpdateManifest, ReadsPlatformAndFlatForms) {
  // The version "vv0.4.0" comes out as "0.4.0". When `platforms` is present, the top-level `url`
  // is ignored, `flat` stays empty and the unknown key is not an error.
  auto m = read_update_manifest(json::parse(R"({
    "version": "vv0.4.0", "notes": "Fixes", "pub_date": "2026-05-01T12:30:00.250+02:00",
    "platforms": {"windows-x86_64": {"url": "https://d.example.test/a.exe", "signature": "c2ln"}},
    "url": "https://ignored.example.test/", "unknown": 1
  })"));
  ASSERT_TRUE(m) << m.error_message();
  EXPECT_EQ(m->version.to_string(), "0.4.0");
  EXPECT_EQ(m->notes, "Fixes");
  // The fraction ".250" is written as ".25", so trailing zeros are dropped while the +02:00 offset
  // is kept.
  EXPECT_EQ(format_rfc3339(*m->pub_date), "2026-05-01T12:30:00.25+02:00");
  EXPECT_EQ(m->platforms->at("windows-x86_64").signature, "c2ln");
  EXPECT_FALSE(m->flat);

  // "name" is accepted in place of "version", and without `platforms` the url and signature are
  // read into `flat`.
  auto flat = read_update_manifest(
      json::parse(R"({"name": "0.4.0", "url": "https://d.example.test/a.exe", "signature": "s"})"));
  ASSERT_TRUE(flat) << flat.error_message();
  EXPECT_EQ(flat->flat->url, "https://d.example.test/a.exe");
  EXPECT_FALSE(flat->pub_date);
  EXPECT_FALSE(flat->notes);
}

TEST(UpdateManifest, ReportsWhatDoesNotFit) {
  struct Case {
    const char* manifest;
    const char* error;
  };
  const Case cases[] = {
      {R"({"url": "https://x.test/", "signature": "s"})", "missing field `version`"},
      {R"({"version": "0.4", "url": "https://x.test/", "signature": "s"})", nullptr},
      {R"({"version": "0.4.0", "signature": "s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version": "0.4.0", "url": "https://x.test/"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version": "0.4.0", "platforms": {"windows-x86_64": {"url": "https://x.test/"}}})",
       "missing field `signature`"},
      {R"({"version": "0.4.0", "platforms": {"windows-x86_64": {"signature": "s"}}})",
       "missing field `url`"},
      {R"({"version": 4, "url": "https://x.test/", "signature": "s"})",
       "invalid type: integer `4`, expected a string"},
      {R"({"version": "0.4.0", "pub_date": "2026-13-01T00:00:00Z", "url": "https://x.test/", "signature": "s"})",
       "invalid value for `pub_date`: the 'month' component is out of range"},
      {R"({"version": "0.4.0", "pub_date": "2026-05-01 00:00:00Z", "url": "https://x.test/", "signature": "s"})",
       "invalid value for `pub_date`: the 'day' component could not be parsed"},
      {R"({"version": "0.4.0", "pub_date": "2026-05-01T00:00:00", "url": "https://x.test/", "signature": "s"})",
       "invalid value for `pub_date`: the 'offset hour' component could not be parsed"},
  };
  for (const auto& c : cases) {
    auto m = read_update_manifest(json::parse(c.manifest));
    ASSERT_FALSE(m) << c.manifest;
    if (c.error) {
      EXPECT_EQ(m.error_message(), c.error) << c.manifest;
    }
  }
}

TEST(Rfc3339, ParsesAndWritesDateTimes) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const auto& c :
       {Case{"2024-02-29T23:59:59Z", "2024-02-29T23:59:59Z"},
        Case{"2026-01-02t03:04:05.000000000z", "2026-01-02T03:04:05Z"},
        Case{"2026-01-02T03:04:05.123456789-05:30", "2026-01-02T03:04:05.123456789-05:30"},
        Case{"2026-01-02T03:04:05+00:00", "2026-01-02T03:04:05Z"}}) {
    auto d = parse_rfc3339(c.in);
    ASSERT_TRUE(d) << c.in << ": " << d.error_message();
    EXPECT_EQ(format_rfc3339(*d), c.out);
  }
  // Refused inputs are a 29 February in a non-leap year, hour 24, a dot with no digits, trailing
  // text, a two-digit year and the empty string.
  for (const char* bad : {"2025-02-29T00:00:00Z", "2026-01-02T24:00:00Z", "2026-01-02T03:04:05.Z",
                          "2026-01-02T03:04:05Zjunk", "26-01-02T03:04:05Z", ""}) {
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
  }
}

TEST(Rfc3339, AcceptsLeapSecondsAtTheEndOfAMonthInUtc) {
  // A second of 60 passes only when the time, moved to UTC, is 23:59:60 on the last day of a
  // month. For example, 00:00:60+00:01 is 2016-12-31T23:59:60 UTC.
  for (const char* leap : {
           "2016-12-31T23:59:60Z",
           "2015-06-30T23:59:60.5Z",
           "2023-02-28T23:59:60Z",
           "2016-12-31T18:59:60-05:00",  // 23:59:60 UTC on the same day
           "2017-01-01T08:59:60+09:00",  // 23:59:60 UTC on the day before
           "2017-01-01T00:00:60+00:01",
       }) {
    auto d = parse_rfc3339(leap);
    ASSERT_TRUE(d) << leap << ": " << d.error_message();
    EXPECT_EQ(d->second, 60);
    // The original offset survives formatting, so nothing is normalised to UTC.
    EXPECT_EQ(format_rfc3339(*d), leap);  // written back as it came
  }
  for (const char* not_leap : {
           "2016-12-30T23:59:60Z",       // not the last day of the month
           "2024-02-28T23:59:60Z",       // nor is this one in a leap year
           "2016-12-31T23:58:60Z",       // not the last minute
           "2016-12-31T23:59:60+01:00",  // 22:59:60 UTC
           "2017-01-02T08:59:60+09:00",  // 23:59:60 UTC on the 1st
           "2016-12-31T23:59:61Z",
       }) {
    auto d = parse_rfc3339(not_leap);
    ASSERT_FALSE(d) << not_leap;
    EXPECT_EQ(d.error_message(), "the 'second' component is out of range") << not_leap;
  }
}
}  // namespace
