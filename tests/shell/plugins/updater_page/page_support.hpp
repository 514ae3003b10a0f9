#pragma once
// What the updater tests share: an isolated per-user environment, the
// loopback update server, a minisign key and release files signed with it.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/shell/plugins/updater/test_support.hpp"

namespace updater_page {

// HOME, the XDG folders and TMPDIR inside `root` (created), and the proxy
// settings removed (empty values), so nothing of the user's or of another
// test is touched.
std::map<std::string, std::string> user_environment(const std::filesystem::path& root);
// Applies user_environment(root) to this process.
void isolate_user_environment(const std::filesystem::path& root);

// The update manifest announcing `version` with one platform entry.
nlohmann::json release_manifest(const std::string& version, const std::string& url,
                                const std::string& signature);

// A ZIP (made by Python's zipfile) holding `installer` under the name
// "Lorivex-setup.exe"; the installer is started from the unpacked folder.
std::filesystem::path zip_installer(const std::filesystem::path& installer,
                                    const std::filesystem::path& zip);

// A shell script that writes each of its arguments on a line of `record`.
std::string recording_installer(const std::filesystem::path& record);

// Page script body: check, download, then install in a second step; returns
// "installed" or the install's error text.
inline constexpr char kCheckDownloadInstallScript[] = R"js(
    const I = window.__HOSTKIT_INTERNALS__;
    const update = await I.invoke("plugin:updater|check", { timeout: 15000 });
    const onEvent = I.transformCallback(() => {});
    const bytesRid = await I.invoke("plugin:updater|download", { rid: update.rid, onEvent });
    try {
      await I.invoke("plugin:updater|install", { updateRid: update.rid, bytesRid });
      return "installed";
    } catch (e) {
      return String(e);
    }
  )js";

}  // namespace updater_page
