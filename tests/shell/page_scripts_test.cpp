// Assembly of the init script every page gets.

#include <gtest/gtest.h>

#include "shell/page_scripts.hpp"

namespace {

TEST(PageScripts, InitScriptCarriesConfigAndKeepsOrder) {
  hostkit::PageScriptContext context;
  // A quote and HTML-special characters in the key check that the config is written as escaped
  // JSON rather than pasted in as raw text.
  context.invoke_key = "k\"ey<>&0123456789abc";
  context.window_label = "main";
  context.webview_label = "main";
  const std::string opener = hostkit::opener_click_script();
  const std::string dialog = hostkit::dialog_script();
  const std::string script = hostkit::build_init_script(context, {opener, dialog});

  // The config placeholder must be fully replaced, leaving no trace of it in the script.
  EXPECT_EQ(script.find("__HOSTKIT_CONFIG__"), std::string::npos);
  EXPECT_NE(script.find(R"("key":"k\"ey<>&0123456789abc")"), std::string::npos);
  EXPECT_NE(script.find(R"("ipcBase":"ipc://localhost/")"), std::string::npos);
  EXPECT_NE(script.find(R"("windowLabel":"main")"), std::string::npos);

  // The expected order is: the internals setup first, then the extra scripts in the order passed,
  // then the drag-region script last.
  const size_t internals_at = script.find("__HOSTKIT_INTERNALS__");
  const size_t opener_at = script.find(opener);
  const size_t dialog_at = script.find(dialog);
  const size_t drag_at = script.find(hostkit::drag_region_script());
  EXPECT_LT(internals_at, opener_at);
  EXPECT_LT(opener_at, dialog_at);
  EXPECT_LT(dialog_at, drag_at);
  EXPECT_NE(hostkit::drag_region_script().find("data-hostkit-drag-region"), std::string::npos);
}

TEST(PageScripts, CallbackScript) {
  EXPECT_EQ(hostkit::callback_script(42, {{"url", "lorivex://a"}}),
            "window.__HOSTKIT_INTERNALS__.runCallback(42, {\"url\":\"lorivex://a\"});");
  // Non-ASCII text and invalid UTF-8 become escapes; the script stays valid.
  EXPECT_EQ(hostkit::callback_script(1, std::string("岚\xff")),
            "window.__HOSTKIT_INTERNALS__.runCallback(1, \"\\u5c9a\\ufffd\");");
}

TEST(PageScripts, OwnPageMessageCarriesOriginReadinessAndTheMessageUntouched) {
  using hostkit::PageReadiness;
  // A message that reads like a placeholder stays as it is.
  const std::string message = "report('__HOSTKIT_HOST__ __HOSTKIT_MESSAGE__')";
  // The readiness choice becomes a literal flag in the script: "if (true &&" for Loaded and "if
  // (false &&" for Any.
  for (const auto readiness : {PageReadiness::Loaded, PageReadiness::Any}) {
    const std::string script =
        hostkit::own_page_message_script(message, "hostkit://localhost", readiness);
    EXPECT_NE(script.find(R"(location.protocol !== "hostkit:")"), std::string::npos) << script;
    EXPECT_NE(script.find(R"(location.host !== "localhost")"), std::string::npos) << script;
    const std::string check = readiness == PageReadiness::Loaded ? "if (true &&" : "if (false &&";
    EXPECT_NE(script.find(check), std::string::npos) << script;
    // The message is inserted verbatim and followed by a newline. Placeholder-like text inside it
    // is not substituted, while the template's own placeholders are all gone.
    EXPECT_NE(script.find(message + "\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("__HOSTKIT_PROTOCOL__"), std::string::npos) << script;
    EXPECT_EQ(script.find("__HOSTKIT_WHEN_LOADED__"), std::string::npos) << script;
  }
}

}  // namespace
