// The argument reader's texts, as the page receives them.

#include <gtest/gtest.h>

#include "shell/invoke.hpp"
#include "shell/json_describe.hpp"

namespace {

using hostkit::ArgReader;
using hostkit::InvokeBody;

// Every error text for the `dark` key starts with this prefix, which names the key and the
// command; the inner reason follows it.
const std::string kOuter = "invalid args `dark` for command `lx_set_background`: ";

TEST(ArgReader, RequiredBoolTexts) {
  struct Case {
    const char* args;
    std::string expected;  // empty: reads true
  };
  // Bodies that are not objects, such as [true] and 5, report a missing key just as {} does. The
  // string "true" and the number 1 are not turned into booleans; each is reported with its JSON
  // kind and its value.
  const Case cases[] = {
      {R"({"dark": true})", ""},
      {R"({})", kOuter + "command lx_set_background missing required key dark"},
      {R"([true])", kOuter + "command lx_set_background missing required key dark"},
      {R"(5)", kOuter + "command lx_set_background missing required key dark"},
      {R"({"dark": "true"})", kOuter + "invalid type: string \"true\", expected a boolean"},
      {R"({"dark": 1})", kOuter + "invalid type: integer `1`, expected a boolean"},
      {R"({"dark": -7})", kOuter + "invalid type: integer `-7`, expected a boolean"},
      {R"({"dark": 1.5})", kOuter + "invalid type: floating point `1.5`, expected a boolean"},
      {R"({"dark": null})", kOuter + "invalid type: null, expected a boolean"},
      {R"({"dark": [1]})", kOuter + "invalid type: sequence, expected a boolean"},
      {R"({"dark": {}})", kOuter + "invalid type: map, expected a boolean"},
  };
  // Each case parses its args as the body and reads `dark`; an empty expected text means the read
  // must succeed and give true.
  for (const auto& c : cases) {
    InvokeBody body{nlohmann::json::parse(c.args)};
    auto value = ArgReader("lx_set_background", body).required_bool("dark");
    if (c.expected.empty()) {
      ASSERT_TRUE(value.ok()) << c.args;
      EXPECT_TRUE(*value);
    } else {
      ASSERT_FALSE(value.ok()) << c.args;
      EXPECT_EQ(value.error_message(), c.expected) << c.args;
    }
  }
}

TEST(ArgReader, OptionalStringTexts) {
  const std::string outer = "invalid args `preference` for command `lx_set_background`: ";
  // An absent key and an explicit null both read as nullopt; only a value of the wrong type is an
  // error.
  InvokeBody absent{nlohmann::json::object()};
  InvokeBody null_value{nlohmann::json::parse(R"({"preference": null})")};
  InvokeBody text{nlohmann::json::parse(R"({"preference": "dark"})")};
  InvokeBody number{nlohmann::json::parse(R"({"preference": 3})")};
  InvokeBody boolean{nlohmann::json::parse(R"({"preference": false})")};
  EXPECT_EQ(ArgReader("lx_set_background", absent).optional_string("preference").value(),
            std::nullopt);
  EXPECT_EQ(ArgReader("lx_set_background", null_value).optional_string("preference").value(),
            std::nullopt);
  EXPECT_EQ(ArgReader("lx_set_background", text).optional_string("preference").value(), "dark");
  EXPECT_EQ(ArgReader("lx_set_background", number).optional_string("preference").error_message(),
            outer + "invalid type: integer `3`, expected a string");
  EXPECT_EQ(ArgReader("lx_set_background", boolean).optional_string("preference").error_message(),
            outer + "invalid type: boolean `false`, expected a string");
}

// A bytes body has no keys, so a keyed read reports that the call used a bytes payload instead of
// saying the key is missing.
TEST(ArgReader, BytesPayloadText) {
  InvokeBody body{hostkit::Bytes{1, 2, 3}};
  EXPECT_EQ(ArgReader("lx_set_background", body).required_bool("dark").error_message(),
            kOuter +
                "command lx_set_background expected a value for key dark but the IPC call used "
                "a bytes payload");
  // Optional reads fail on a bytes body too, rather than giving nullopt.
  EXPECT_FALSE(ArgReader("x", body).optional_string("y").ok());
}

// The reader points into the body: a copy of a value nested this deep would
// recurse past the end of the stack.
TEST(ArgReader, HandsOutValuesInsideTheBodyWithoutCopying) {
  // The value is nested 200000 levels deep, and it is used for three keys.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  InvokeBody body{nlohmann::json::parse(R"({"dark":)" + deep + R"(,"preference":)" + deep +
                                        R"(,"payload":)" + deep + "}")};
  ArgReader args("lx_set_background", body);
  const nlohmann::json& object = body.json();
  // These compare addresses: required and optional return pointers into the body's own JSON, and
  // an absent optional key gives nullptr rather than an error.
  EXPECT_EQ(args.required("payload").value(), &object.find("payload").value());
  EXPECT_EQ(args.optional("payload").value(), &object.find("payload").value());
  EXPECT_EQ(args.optional("absent").value(), nullptr);
  // The type error for a deep array names only its kind, "sequence", and none of its contents.
  EXPECT_EQ(args.required_bool("dark").error_message(),
            kOuter + "invalid type: sequence, expected a boolean");
  EXPECT_EQ(args.optional_string("preference").error_message(),
            "invalid args `preference` for command `lx_set_background`: invalid type: sequence, "
            "expected a string");
}

// Whole numbers keep a trailing ".0" up to 1e15 and switch to exponent form from 1e16. Small
// values such as 1e-7 and 1.5e-6 use exponent form, while 1.25e-5 stays decimal. 0.1 + 0.2 prints
// every digit needed to tell it apart from 0.3.
TEST(JsonDescription, FloatsAndStrings) {
  const std::pair<double, const char*> floats[] = {
      {1.5, "1.5"},
      {1.0, "1.0"},
      {-0.25, "-0.25"},
      {0.0, "0.0"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {0.001, "0.001"},
      {1e-7, "1e-7"},
      {1.25e-5, "0.0000125"},
      {1.5e-6, "1.5e-6"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
  };
  for (auto [value, text] : floats) EXPECT_EQ(hostkit::format_json_float(value), text) << text;

  EXPECT_EQ(hostkit::describe_json_value("abc"), "string \"abc\"");
  EXPECT_EQ(hostkit::describe_json_value("a\"b\\c\nd\te"), R"(string "a\"b\\c\nd\te")");
  EXPECT_EQ(hostkit::describe_json_value(std::string("\x01", 1)), R"(string "\u{1}")");
  EXPECT_EQ(hostkit::describe_json_value("岚舟"), "string \"岚舟\"");
  // The largest unsigned 64-bit value prints in full, without a sign or a floating-point form.
  EXPECT_EQ(hostkit::describe_json_value(18446744073709551615ull),
            "integer `18446744073709551615`");
  EXPECT_EQ(hostkit::describe_json_value(true), "boolean `true`");
}

}  // namespace
