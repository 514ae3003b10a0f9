/*
 * Helpers for tests that run the program against a loopback update server. An environment map
 * moves HOME, the XDG folders and TMPDIR under one scratch root and blanks the proxy variables,
 * and a second function applies it to this process. Further builders make an update manifest, a
 * zipped installer and a shell-script installer that records its arguments.
 */
#include "tests/shell/plugins/updater_page/page_support.hpp"

#include <cstdlib>

namespace updater_page {

std::map<std::string, std::string> user_environment(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"})
    fs::create_directories(root / sub);
  // The runtime folder gets owner-only access, as is expected of XDG_RUNTIME_DIR.
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  std::map<std::string, std::string> env = {{"HOME", root / "home"},
                                            {"XDG_CONFIG_HOME", root / "config"},
                                            {"XDG_DATA_HOME", root / "data"},
                                            {"XDG_CACHE_HOME", root / "cache"},
                                            {"XDG_RUNTIME_DIR", root / "runtime"},
                                            {"TMPDIR", root / "tmp"}};
  // An empty value marks a proxy variable for removal, since isolate_user_environment unsets every
  // empty entry rather than setting it.
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env[name] = "";
  return env;
}

void isolate_user_environment(const std::filesystem::path& root) {
  for (const auto& [name, value] : user_environment(root)) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

nlohmann::json release_manifest(const std::string& version, const std::string& url,
                                const std::string& signature) {
  // The check answer reports notes as body and pub_date as date. The single platform key is the
  // only one offered.
  return {{"version", version},
          {"notes", "Faster storyboard export"},
          {"pub_date", "2026-12-01T08:30:00Z"},
          {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", signature}}}}}};
}

std::filesystem::path zip_installer(const std::filesystem::path& installer,
                                    const std::filesystem::path& zip) {
  // Python's zipfile stores the installer under a fixed name, whatever the file is called on disk.
  // A failed command fails the test through run.
  updater_test::run(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\"); "
      "z.write(sys.argv[2], \"Lorivex-setup.exe\"); z.close()' " +
      updater_test::shell_quote(zip.string()) + " " +
      updater_test::shell_quote(installer.string()));
  return zip;
}

std::string recording_installer(const std::filesystem::path& record) {
  // The script writes record.part and then renames it, so record appears only once every argument
  // is in it.
  return "#!/bin/sh\n"
         "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > " +
         updater_test::shell_quote(record.string()) + ".part\n" + "mv " +
         updater_test::shell_quote(record.string() + ".part") + " " +
         updater_test::shell_quote(record.string()) + "\n";
}

}  // namespace updater_page
