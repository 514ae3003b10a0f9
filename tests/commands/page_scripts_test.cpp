// Assembly of the init script every page gets.

#include <gtest/gtest.h>

#include "shell/page_scripts.hpp"

namespace {

TEST(PageScripts, InitScriptCarriesConfigAndKeepsOrder) {
  hostkit::PageScriptContext context;
  context.invoke_key = "k\"ey<>&0123456789abc";
  context.window_label = "main";
  context.webview_label = "main";
  const std::string opener = hostkit::opener_click_script();
  const std::string dialog = hostkit::dialog_script();
  const std::string script = hostkit::build_init_script(context, {opener, dialog});

  EXPECT_EQ(script.find("__HOSTKIT_CONFIG__"), std::string::npos);
  EXPECT_NE(script.find(R"("key":"k\"ey<>&0123456789abc")"), std::string::npos);
  EXPECT_NE(script.find(R"("ipcBase":"ipc://localhost/")"), std::string::npos);
  EXPECT_NE(script.find(R"("windowLabel":"main")"), std::string::npos);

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

}  // namespace
