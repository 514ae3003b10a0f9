/*
 * Compares main_window_settings with a default-constructed WindowSettings through a table of 66
 * rows. Each row renders one field as short text with an overloaded show, so a shell default and
 * the value for "main" compare as strings. The own flag marks rows whose two texts differ. The
 * second test resets those ten fields to their defaults and compares whole structs, which catches
 * a difference the table would miss.
 */
#include "manifest/main_window.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace manifest {
namespace {

// Every field rendered as short text, so one table row states its shell
// default and the value of "main" side by side.
std::string show(bool v) { return v ? "true" : "false"; }
// Default stream formatting prints 1360.0 as "1360", which matches the table's text.
std::string show(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
// Quotes keep a string "true" apart from the bool true.
std::string show(const std::string& v) { return "\"" + v + "\""; }
std::string show(const Rgba& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a);
}
// The prefix keeps an app path and an external URL with the same text apart.
std::string show(const WindowUrl& u) {
  return std::string(u.kind == WindowUrl::Kind::App ? "app:" : "external:") + u.value;
}
std::string show(TitleBarStyle s) {
  switch (s) {
    case TitleBarStyle::Visible:
      return "visible";
    case TitleBarStyle::Transparent:
      return "transparent";
    case TitleBarStyle::Overlay:
      return "overlay";
  }
  // Reached only with a value outside the three enumerators.
  return "?";
}
std::string show(ScrollBarStyle s) {
  // Any value other than Default renders as fluentOverlay.
  return s == ScrollBarStyle::Default ? "default" : "fluentOverlay";
}
// Optional fields: "absent", or "set" for kinds whose contents the table
// does not need (none of those is set for "main").
template <class T>
std::string show(const std::optional<T>& v) {
  // The requires-expression picks the contained type's show when one exists, so a set minWidth of
  // 960 renders as "960"; a kind with no overload renders as "set".
  if (!v) return "absent";
  if constexpr (requires(const T& t) { show(t); }) {
    return show(*v);
  } else {
    return "set";
  }
}

// number must equal the row's 1-based position and key must be unique; own must be true exactly
// when shell_default and main_value differ.
struct Field {
  int number;
  const char* key;
  std::function<std::string(const WindowSettings&)> get;
  const char* shell_default;
  const char* main_value;
  bool own;
};

// #name gives both the member that the lambda reads and the key text, so the two cannot drift
// apart.
#define FIELD(n, name, def, main, own)                                             \
  Field {                                                                          \
    n, #name, [](const WindowSettings& w) { return show(w.name); }, def, main, own \
  }

// Quoted, because show(std::string) wraps the title in quotes.
const char* const kTitle = "\"\xE5\xB2\x9A\xE8\x88\x9F\xE5\x88\x86\xE9\x95\x9C\"";

const std::vector<Field> kFields = {
    FIELD(1, label, "\"main\"", "\"main\"", false),
    FIELD(2, create, "true", "true", false),
    FIELD(3, url, "app:index.html", "app:index.html", false),
    FIELD(4, userAgent, "absent", "absent", false),
    FIELD(5, dragDropEnabled, "true", "false", true),
    FIELD(6, center, "false", "true", true),
    FIELD(7, x, "absent", "absent", false),
    FIELD(8, y, "absent", "absent", false),
    FIELD(9, width, "800", "1360", true),
    FIELD(10, height, "600", "860", true),
    FIELD(11, minWidth, "absent", "960", true),
    FIELD(12, minHeight, "absent", "640", true),
    FIELD(13, maxWidth, "absent", "absent", false),
    FIELD(14, maxHeight, "absent", "absent", false),
    FIELD(15, preventOverflow, "absent", "absent", false),
    FIELD(16, resizable, "true", "true", false),
    FIELD(17, maximizable, "true", "true", false),
    FIELD(18, minimizable, "true", "true", false),
    FIELD(19, closable, "true", "true", false),
    FIELD(20, title, "\"Hostkit App\"", kTitle, true),
    FIELD(21, fullscreen, "false", "false", false),
    FIELD(22, focus, "true", "true", false),
    FIELD(23, focusable, "true", "true", false),
    FIELD(24, transparent, "false", "false", false),
    FIELD(25, maximized, "false", "false", false),
    FIELD(26, visible, "true", "false", true),
    FIELD(27, decorations, "true", "false", true),
    FIELD(28, alwaysOnBottom, "false", "false", false),
    FIELD(29, alwaysOnTop, "false", "false", false),
    FIELD(30, visibleOnAllWorkspaces, "false", "false", false),
    FIELD(31, contentProtected, "false", "false", false),
    FIELD(32, skipTaskbar, "false", "false", false),
    FIELD(33, windowClassname, "absent", "absent", false),
    FIELD(34, noRedirectionBitmap, "false", "false", false),
    FIELD(35, theme, "absent", "absent", false),
    FIELD(36, titleBarStyle, "visible", "visible", false),
    FIELD(37, trafficLightPosition, "absent", "absent", false),
    FIELD(38, hiddenTitle, "false", "false", false),
    FIELD(39, acceptFirstMouse, "false", "false", false),
    FIELD(40, tabbingIdentifier, "absent", "absent", false),
    FIELD(41, additionalBrowserArgs, "absent", "absent", false),
    FIELD(42, shadow, "true", "true", false),
    FIELD(43, windowEffects, "absent", "absent", false),
    FIELD(44, incognito, "false", "false", false),
    FIELD(45, parent, "absent", "absent", false),
    FIELD(46, proxyUrl, "absent", "absent", false),
    FIELD(47, zoomHotkeysEnabled, "false", "false", false),
    FIELD(48, browserExtensionsEnabled, "false", "false", false),
    FIELD(49, browserAcceleratorKeys, "true", "true", false),
    FIELD(50, useHttpsScheme, "false", "false", false),
    FIELD(51, devtools, "absent", "absent", false),
    FIELD(52, backgroundColor, "absent", "246,245,242,255", true),
    FIELD(53, backgroundThrottling, "absent", "absent", false),
    FIELD(54, javascriptDisabled, "false", "false", false),
    FIELD(55, allowLinkPreview, "true", "true", false),
    FIELD(56, disableInputAccessoryView, "false", "false", false),
    FIELD(57, dataDirectory, "absent", "absent", false),
    FIELD(58, dataStoreIdentifier, "absent", "absent", false),
    FIELD(59, profileIdentifier, "absent", "absent", false),
    FIELD(60, scrollBarStyle, "default", "default", false),
    FIELD(61, limitNavigationsToAppBoundDomains, "false", "false", false),
    FIELD(62, activityName, "absent", "absent", false),
    FIELD(63, createdByActivityName, "absent", "absent", false),
    FIELD(64, requestedBySceneIdentifier, "absent", "absent", false),
    FIELD(65, generalAutofillEnabled, "true", "true", false),
    FIELD(66, onNewWindow, "absent", "absent", false),
};

TEST(MainWindowSettings, EveryFieldMatchesTheTable) {
  // Guards against a row dropped or added without updating the count.
  ASSERT_EQ(kFields.size(), 66u);
  const std::string title = "\xE5\xB2\x9A\xE8\x88\x9F\xE5\x88\x86\xE9\x95\x9C";
  const WindowSettings defaults;
  const WindowSettings main = main_window_settings(title);

  std::set<std::string> keys;
  int own = 0;
  for (size_t i = 0; i < kFields.size(); ++i) {
    const Field& f = kFields[i];
    // The numbering follows row order, so an inserted or removed row shows at the first wrong
    // number.
    EXPECT_EQ(f.number, static_cast<int>(i) + 1);
    // insert returns false for a key already seen, which flags a duplicate row.
    EXPECT_TRUE(keys.insert(f.key).second) << f.key;
    EXPECT_EQ(f.get(defaults), f.shell_default) << "default of " << f.key;
    EXPECT_EQ(f.get(main), f.main_value) << "main's " << f.key;
    // The flag must agree with the texts, so a row cannot claim a difference it does not have.
    EXPECT_EQ(f.shell_default != std::string(f.main_value), f.own) << f.key;
    own += f.own;
  }
  // Exactly ten rows differ from the defaults.
  EXPECT_EQ(own, 10);
}

TEST(MainWindowSettings, OnlyTheTenOwnValuesDifferFromTheDefaults) {
  // Catches a field changed by mistake even if the table above missed it.
  WindowSettings main = main_window_settings("title");
  const WindowSettings defaults;
  main.dragDropEnabled = defaults.dragDropEnabled;
  main.center = defaults.center;
  main.width = defaults.width;
  main.height = defaults.height;
  main.minWidth = defaults.minWidth;
  main.minHeight = defaults.minHeight;
  main.title = defaults.title;
  main.visible = defaults.visible;
  main.decorations = defaults.decorations;
  main.backgroundColor = defaults.backgroundColor;
  // After the ten resets, any other member that differs from its default fails this comparison.
  EXPECT_EQ(main, defaults);
}

}  // namespace
}  // namespace manifest
