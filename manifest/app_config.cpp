#include "manifest/app_config.hpp"

#include "manifest/main_window.hpp"

#ifndef LORIVEX_UPDATER_PUBKEY
#error "LORIVEX_UPDATER_PUBKEY must be defined by the build (the updater's minisign public key)"
#endif

namespace manifest {
namespace {

// Hosts named in the page's security policy.
constexpr const char* kIpcOrigin = "http://ipc.localhost";
constexpr const char* kFontStylesheetHost = "fonts.googleapis.com";
constexpr const char* kFontFileHost = "fonts.gstatic.com";
constexpr const char* kMapScriptHost = "webapi.amap.com";
constexpr const char* kMapDomain = "amap.com";

// Every installation asks the same file, whatever its version or target.
constexpr const char* kUpdateEndpoint = "https://lorivex.film/downloads/win/latest-beta.json";

std::map<std::string, std::string> content_security_policy() {
  using std::string;
  return {
      {"base-uri", "'self'"},
      {"connect-src", string("'self' ipc: ") + kIpcOrigin + " https: wss: data: blob:"},
      {"default-src", "'self'"},
      {"font-src", string("'self' data: https://") + kFontFileHost},
      {"form-action", "'self'"},
      {"frame-src", "https:"},
      {"img-src", "'self' data: blob: https:"},
      {"media-src", "'self' data: blob: https:"},
      {"object-src", "'none'"},
      // WebAssembly may compile, text may not be evaluated as script.
      {"script-src",
       string("'self' 'wasm-unsafe-eval' https://") + kMapScriptHost + " https://*." + kMapDomain},
      {"style-src", string("'self' 'unsafe-inline' https://") + kFontStylesheetHost +
                        " https://*." + kMapDomain},
      {"worker-src", "'self' blob:"},
  };
}

std::map<std::string, nlohmann::json> plugin_settings() {
  return {
      {"deep-link", {{"desktop", {{"schemes", {"lorivex"}}}}}},
      {"updater",
       {{"endpoints", {kUpdateEndpoint}},
        {"pubkey", LORIVEX_UPDATER_PUBKEY},
        {"windows", {{"installMode", "passive"}}}}},
  };
}

}  // namespace

AppConfig build_app_config() {
  AppConfig config;
  config.productName = "岚舟分镜";
  config.binaryName = "Lorivex";
  config.version = "0.3.1-beta";
  config.identifier = "film.lorivex.desktop";
  config.windowConfigs.push_back(main_window_settings(config.productName));
  config.csp = content_security_policy();
  // The shell adds script hashes to script-src only: a hash in style-src
  // would make the browser ignore its 'unsafe-inline'.
  config.cspUnmodifiedDirectives = std::vector<std::string>{"style-src"};
  config.devUrl = "http://localhost:5174/";
  config.frontendDir = "../../web/dist-desktop";
  config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};
  config.freezePrototype = false;
  config.plugins = plugin_settings();
  return config;
}

}  // namespace manifest
