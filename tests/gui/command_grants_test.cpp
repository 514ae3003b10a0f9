// Page commands from the fixture page in "main": what the grants let
// through, what they refuse, and the answers the page receives.

#include <gtest/gtest.h>

#include "tests/gui/gui_app.hpp"

namespace gui_test {
namespace {

using nlohmann::json;

json refused(const std::string& id) {
  return {{"ok", false}, {"value", "Command " + id + " not allowed by ACL"}};
}
json not_found(const std::string& name) {
  return {{"ok", false}, {"value", "Command " + name + " not found"}};
}

TEST(CommandGrants, AnswersAsTheGrantsSay) {
  struct Case {
    std::string command;
    std::string args;
    json expected;
  };
  const Case cases[] = {
      {"plugin:app|version", "{}", {{"ok", true}, {"value", "0.3.1-beta"}}},
      {"plugin:window|is_maximized", "{label: 'main'}", {{"ok", true}, {"value", false}}},
      {"plugin:window|set_size", "{label: 'main', value: {Physical: {width: 300, height: 200}}}",
       refused("plugin:window|set_size")},
      {"plugin:window|show", "{label: 'main'}", refused("plugin:window|show")},
      {"plugin:process|exit", "{code: 3}", refused("plugin:process|exit")},
      {"plugin:dialog|message", "{message: 'hi', kind: 'info'}", refused("plugin:dialog|message")},
      {"plugin:window|Minimize", "{label: 'main'}", refused("plugin:window|Minimize")},
      {"plugin:tray|new", "{options: {}}", {{"ok", false}, {"value", "plugin tray not found"}}},
      {"LX_SET_BACKGROUND", "{dark: true}", not_found("LX_SET_BACKGROUND")},
      {"lx_set_background ", "{dark: true}", not_found("lx_set_background ")},
      {"lx_save", "new Uint8Array([1, 2])", not_found("lx_save")},
  };
  const auto colour = gui().window().background_color();
  for (const Case& c : cases) {
    EXPECT_EQ(invoke(c.command, c.args), c.expected) << c.command;
  }
  // None of the refused ones did anything to the window.
  EXPECT_EQ(gui().window().is_minimized().value(), false);
  EXPECT_EQ(gui().window().inner_size().value(), (hostkit::PhysicalSize{1360, 860}));
  EXPECT_EQ(gui().window().background_color(), colour);
}

// The channel key: a request without it, or with another one, is refused
// before anything runs.
TEST(CommandGrants, RequestWithoutTheRightKeyIsRefusedAndNothingRuns) {
  const int before = gui().record_calls;
  const json answers = eval(R"(
    const post = (headers) => fetch('ipc://localhost/test_record', {
        method: 'POST', body: '{}', headers: Object.assign({'Content-Type': 'application/json'}, headers)})
      .then(r => r.status, e => 'failed: ' + e.message);
    return [await post({}), await post({'Hostkit-Invoke-Key': 'AAAAAAAAAAAAAAAAAAAA'}),
            await post({'Hostkit-Invoke-Key': ''})];)");
  ASSERT_TRUE(answers.is_array()) << answers;
  for (const auto& status : answers) EXPECT_EQ(status, 403) << answers;
  EXPECT_EQ(gui().record_calls, before);
  // The same request with the page's own key runs.
  EXPECT_EQ(invoke("test_record"), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(gui().record_calls, before + 1);
}

}  // namespace
}  // namespace gui_test
