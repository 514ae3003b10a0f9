#pragma once
// The program as the host composes it (real configuration, the eight
// plugins, the host's handlers) with a fixture front end and the updater
// pointed at a loopback server whose test CA it trusts.

#include <functional>
#include <string>

#include "manifest/app_manifest.hpp"
#include "shell/builder.hpp"

namespace updater_page {

struct TestUpdaterSettings {
  std::string endpoint;  // the update manifest's URL
  std::string pubkey;    // base64 of a minisign public-key file
  std::string ca_file;   // PEM of the test CA
};

// The real configuration with the fixture pages and the updater's endpoint
// and key replaced; every other setting stays as shipped.
manifest::AppManifest test_manifest(const TestUpdaterSettings& settings);

// A builder wired like the program's, with an updater that trusts the test
// CA. `on_ready` (optional) runs on the main thread right before the host's
// set-up step.
void compose_like_host(hostkit::Builder& builder, const TestUpdaterSettings& settings,
                       std::function<void(hostkit::AppHandle)> on_ready = {});

}  // namespace updater_page
