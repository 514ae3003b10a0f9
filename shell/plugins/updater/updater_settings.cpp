/*
 * Turns the "plugins.updater" settings JSON into an UpdaterSettings. read_fields reads only the
 * keys it knows, so any other key is ignored. The five boolean flags may be spelt in camelCase or
 * kebab-case, and the other keys only in camelCase. Types are checked and "pubkey" is required.
 * parse_updater_settings then refuses endpoints that break the scheme rule unless insecure
 * transport is allowed. Every error it returns, from the first failing check, carries
 * kSettingsErrorPrefix through settings_error.
 */
#include "shell/plugins/updater/updater_settings.hpp"

#include <optional>
#include <string_view>

#include "shell/plugins/updater/json_errors.hpp"
#include "shell/plugins/updater/url.hpp"

namespace hostkit {
namespace {

using nlohmann::json;

util::Error settings_error(const std::string& reason) {
  return util::make_error(kSettingsErrorPrefix + reason);
}

// Looks a key up under its own name or its kebab-case alias.
const json* find_key(const json& object, std::string_view name, std::string_view alias = {}) {
  // The plain name is tried first, so if both spellings are present the alias is never read.
  if (auto it = object.find(name); it != object.end()) return &*it;
  if (!alias.empty())
    if (auto it = object.find(alias); it != object.end()) return &*it;
  return nullptr;
}

util::Result<bool> read_bool(const json& object, std::string_view name, std::string_view alias) {
  const json* value = find_key(object, name, alias);
  // An absent flag reads as false, the same as the struct's defaults.
  if (!value) return false;
  if (!value->is_boolean()) return util::make_error(invalid_type(*value, "a boolean"));
  return value->get<bool>();
}

util::Result<std::vector<std::string>> read_strings(const json& value, std::string_view expected) {
  // A lone string is refused as well, so a single endpoint must still be given as a one-item
  // array.
  if (!value.is_array()) return util::make_error(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return util::make_error(invalid_type(item, expected));
    out.push_back(item.get<std::string>());
  }
  return out;
}

util::Status read_windows(const json& value, UpdaterSettings& settings) {
  if (!value.is_object()) return util::make_error(invalid_type(value, "struct WindowsConfig"));
  // Only the camelCase spelling is looked up here, and the match is exact, so "Quiet" is an
  // unknown variant.
  if (const json* mode = find_key(value, "installMode")) {
    if (!mode->is_string()) return util::make_error(invalid_type(*mode, "a string"));
    const auto& text = mode->get_ref<const std::string&>();
    if (text == "basicUi") {
      settings.install_mode = InstallMode::kBasicUi;
    } else if (text == "quiet") {
      settings.install_mode = InstallMode::kQuiet;
    } else if (text == "passive") {
      settings.install_mode = InstallMode::kPassive;
    } else {
      return util::make_error("unknown variant `" + text +
                              "`, expected one of `basicUi`, `quiet`, `passive`");
    }
  }
  if (const json* args = find_key(value, "installerArgs")) {
    auto list = read_strings(*args, "a string");
    if (!list) return std::move(list).error();
    settings.installer_args = std::move(*list);
  }
  return {};
}

util::Status read_fields(const json& value, UpdaterSettings& settings) {
  if (!value.is_object()) return util::make_error(invalid_type(value, "struct Config"));

  struct BoolKey {
    std::string_view name, alias;
    bool UpdaterSettings::*field;
  };
  // Member pointers let one loop read and store all five flags in turn; the first flag with a
  // wrong type stops reading.
  static constexpr BoolKey kBools[] = {
      {"requireSignedVersion", "require-signed-version", &UpdaterSettings::require_signed_version},
      {"allowDowngrades", "allow-downgrades", &UpdaterSettings::allow_downgrades},
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       &UpdaterSettings::dangerous_insecure_transport_protocol},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs",
       &UpdaterSettings::dangerous_accept_invalid_certs},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       &UpdaterSettings::dangerous_accept_invalid_hostnames},
  };
  for (const auto& key : kBools) {
    auto flag = read_bool(value, key.name, key.alias);
    if (!flag) return std::move(flag).error();
    settings.*key.field = *flag;
  }

  if (const json* endpoints = find_key(value, "endpoints")) {
    auto list = read_strings(*endpoints, "a URL");
    if (!list) return std::move(list).error();
    // Each endpoint must parse as an absolute URL. The list is only stored once all of them pass,
    // so a bad third entry leaves endpoints empty and returns that parser error.
    for (const auto& endpoint : *list) {
      auto url = parse_url(endpoint);
      if (!url) return std::move(url).error();
    }
    settings.endpoints = std::move(*list);
  }

  const json* pubkey = find_key(value, "pubkey");
  // Any string is taken here, including an empty one.
  if (!pubkey) return util::make_error(missing_field("pubkey"));
  if (!pubkey->is_string()) return util::make_error(invalid_type(*pubkey, "a string"));
  settings.pubkey = pubkey->get<std::string>();

  // An explicit null counts as absent, keeping the passive install mode and no installer
  // arguments.
  if (const json* windows = find_key(value, "windows"); windows && !windows->is_null()) {
    if (auto status = read_windows(*windows, settings); !status) return status;
  }
  return {};
}

}  // namespace

util::Result<UpdaterSettings> parse_updater_settings(const json& value) {
  UpdaterSettings settings;
  if (auto status = read_fields(value, settings); !status)
    return settings_error(status.error_message());

  if (!settings.dangerous_insecure_transport_protocol) {
    for (const auto& endpoint : settings.endpoints) {
      // Dereferencing without a check relies on read_fields having parsed every stored endpoint
      // already.
      if (!fetchable(*parse_url(endpoint), false))
        return settings_error(
            "The configured updater endpoint must use a secure protocol like `https`.");
    }
  }
  return settings;
}

}  // namespace hostkit
