/*
 * Plain aggregates with member defaults and defaulted equality, so two settings compare field by
 * field, nested optionals, variants and vectors included. A field kept optional has no default
 * value of its own and stays empty until the record gives one, while the other fields always hold
 * a value.
 */
#pragma once
// The description of one window and its web view, from which the shell
// creates the window when the event loop starts. Fields carry the shell's
// defaults; the program's window record sets its own values on top.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace manifest {

struct Rgba {
  // Alpha defaults to 255, so a default Rgba is opaque black and one given only r, g and b is
  // opaque.
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class NewWindowPolicy { AllowDefault, AllowHostkitWindow, Deny };

// A page address: a path inside the embedded front end, or an external URL.
struct WindowUrl {
  // The default is the app page "index.html"; how value is read depends on kind.
  enum class Kind { App, External } kind = Kind::App;
  std::string value = "index.html";
  friend bool operator==(const WindowUrl&, const WindowUrl&) = default;
};

// Both margins default to zero.
struct PreventOverflowMargin {
  double width = 0, height = 0;
  friend bool operator==(const PreventOverflowMargin&, const PreventOverflowMargin&) = default;
};

struct Position {
  double x = 0, y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Every member but effects is optional, so an unset state, radius or color stays distinguishable
// from a zero one.
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Rgba> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

using Uuid = std::array<uint8_t, 16>;

// Default-constructed, it describes one window labelled "main", 800 by 600, resizable, visible,
// focused and decorated.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  // x and y stay empty unless the record sets them; center is a separate flag.
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  // Three states: unset, a plain on/off choice, or a margin to keep.
  std::optional<std::variant<bool, PreventOverflowMargin>> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Hostkit App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  bool noRedirectionBitmap = false;
  // Empty leaves the theme unset; Light and Dark are the only set values.
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<Position> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool browserAcceleratorKeys = true;
  bool useHttpsScheme = false;
  // Unset, true and false are three distinct states here.
  std::optional<bool> devtools;
  std::optional<Rgba> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  // Both identifiers are 16 raw bytes when set.
  std::optional<Uuid> dataStoreIdentifier;
  std::optional<Uuid> profileIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
  bool limitNavigationsToAppBoundDomains = false;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;
  std::optional<NewWindowPolicy> onNewWindow;

  // The defaulted comparison covers every field, so a field added later joins it with no extra
  // code.
  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

}  // namespace manifest
