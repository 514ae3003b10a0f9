/*
 * Gives every test in a suite a scratch folder, a test CA and one loopback HTTPS server.
 * SetUpTestSuite makes them once, and TearDownTestSuite destroys them in reverse order.
 * settings_for and environment build updater settings and an environment that trust that CA and
 * report a fixed current version. Tests that need a server of their own can still build one from
 * pki_.
 */
#pragma once
// One loopback HTTPS server (and its test CA) shared by a test suite.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "shell/plugins/updater/update_handle.hpp"
#include "tests/shell/plugins/updater/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace updater_test {

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The system's proxy settings must not route loopback requests elsewhere.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    dir_ = std::make_unique<test_files::ScratchFolder>();
    pki_ = std::make_unique<TestPki>(make_test_pki(dir_->path()));
    server_ = std::make_unique<HttpsServer>(*pki_, dir_->path());
  }
  // The server goes first and the folder last, which reverses the order of creation, because the
  // server and the certificates live in files inside dir_.
  static void TearDownTestSuite() {
    server_.reset();
    pki_.reset();
    dir_.reset();
  }

  static hostkit::UpdaterSettings settings_for(std::vector<std::string> endpoints) {
    hostkit::UpdaterSettings s;
    s.endpoints = std::move(endpoints);
    s.pubkey = "unused";
    // This lets the updater accept the loopback server's certificate, which the suite's test CA
    // signed.
    s.test_only_extra_ca_file = pki_->ca_cert.string();
    return s;
  }

  static hostkit::UpdaterEnvironment environment() {
    hostkit::UpdaterEnvironment env;
    env.current_version = "0.3.1-beta";
    env.start_args = {"C:\\Program Files\\Lorivex\\Lorivex.exe"};
    env.program_name = "Lorivex";
    return env;
  }

  static inline std::unique_ptr<test_files::ScratchFolder> dir_;
  static inline std::unique_ptr<TestPki> pki_;
  static inline std::unique_ptr<HttpsServer> server_;
};

}  // namespace updater_test
