#pragma once
// Shared helpers of the updater tests: running tools, a loopback HTTPS
// server with a CA made at test time, minisign keys.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace updater_test {

std::filesystem::path source_dir();  // tests/shell/plugins/updater in the source tree

// Runs a shell command; fails the calling test when it exits non-zero.
void run(const std::string& command);
std::string shell_quote(const std::string& text);

std::vector<uint8_t> bytes_of(const std::string& text);

// Test CA and a server certificate for 127.0.0.1 only (so "localhost" is a
// host-name mismatch).
struct TestPki {
  std::filesystem::path ca_cert, server_cert, server_key;
};
TestPki make_test_pki(const std::filesystem::path& dir);

class HttpsServer {
 public:
  explicit HttpsServer(const TestPki& pki, const std::filesystem::path& dir);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
  void set_routes(const nlohmann::json& routes);
  // Requests received so far, each {"path":..., "headers":{...}}.
  std::vector<nlohmann::json> requests() const;

 private:
  std::filesystem::path routes_, log_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// A minisign key pair made with the minisign tool (no password).
struct MinisignKey {
  std::filesystem::path public_file, secret_file;
  std::string pubkey_setting;  // base64 of the public-key file
};
MinisignKey make_minisign_key(const std::filesystem::path& dir, const std::string& name);

// Signs `file` with the minisign tool; returns base64 of the .minisig file.
std::string minisign_sign(const MinisignKey& key, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy = false);

}  // namespace updater_test
