/*
 * Implements the updater test helpers by running external tools. openssl builds a throwaway CA and
 * a server certificate, a Python script serves HTTPS on loopback as a child process, and minisign
 * makes keys and signatures. The server is steered through files in the folder passed to its
 * constructor: set_routes rewrites a routes JSON file, and requests() reads a log holding one JSON
 * object per line. Commands go through the shell, so every path is passed through shell_quote
 * first.
 */
#include "tests/shell/plugins/updater/test_support.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "shell/plugins/updater/base64.hpp"
#include "tests/support/scratch_files.hpp"

namespace updater_test {

using test_files::read_file;
using test_files::write_file;

std::filesystem::path source_dir() { return LORIVEX_UPDATER_TEST_DIR; }

// The text is wrapped in single quotes, and each embedded quote becomes '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void run(const std::string& command) {
  // Output is discarded. A non-zero status fails the test, but ASSERT_EQ only returns from run
  // itself, so the caller keeps going after a failure.
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  ASSERT_EQ(status, 0) << command;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TestPki make_test_pki(const std::filesystem::path& dir) {
  TestPki pki{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  auto d = [&](const char* name) { return shell_quote((dir / name).string()); };
  run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
      "'/CN=Lorivex test CA' -keyout " +
      d("ca.key") + " -out " + d("ca.pem"));
  write_file(dir / "ext.cnf", "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n");
  run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=localhost' "
      "-keyout " +
      d("server.key") + " -out " + d("server.csr"));
  run("openssl x509 -req -in " + d("server.csr") + " -CA " + d("ca.pem") + " -CAkey " +
      d("ca.key") + " -CAcreateserial -days 2 -extfile " + d("ext.cnf") + " -out " +
      d("server.pem"));
  return pki;
}

HttpsServer::HttpsServer(const TestPki& pki, const std::filesystem::path& dir)
    : routes_(dir / "routes.json"), log_(dir / "requests.log") {
  write_file(routes_, "{}");
  write_file(log_, "");
  int to_child[2], from_child[2];
  // There are two pipes. One becomes the child's stdin, and closing it ends the server. The other
  // carries the child's stdout, from which the port is read.
  if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();
  std::string script = (source_dir() / "https_server.py").string();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    // Debian's interpreter when present: it starts far faster than shims.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    execlp(python, python, script.c_str(), pki.server_cert.c_str(), pki.server_key.c_str(),
           routes_.c_str(), log_.c_str(), static_cast<char*>(nullptr));
    // If exec fails, _exit leaves the forked copy without running the test process's atexit
    // handlers or flushing its stdio buffers.
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  stdin_fd_ = to_child[1];
  FILE* out = fdopen(from_child[0], "r");
  // This blocks until the server prints its port as the first number on stdout. If that never
  // comes (for example, exec failed), port_ stays 0 and url() builds addresses with port 0.
  if (!out || std::fscanf(out, "%d", &port_) != 1) port_ = 0;
  if (out) std::fclose(out);
}

HttpsServer::~HttpsServer() {
  if (stdin_fd_ >= 0) close(stdin_fd_);  // the server ends when its input closes
  if (pid_ > 0) {
    int status = 0;
    // The loop polls up to 100 times, 20 ms apart, so about two seconds for the server to exit
    // after its input closes. After that the server is killed and reaped, so no zombie is left.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

std::string HttpsServer::url(const std::string& path, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

void HttpsServer::set_routes(const nlohmann::json& routes) {
  // The routes are written to routes.json.new and renamed over routes.json. Rename replaces the
  // file in one step on POSIX, so the server never reads a half-written file.
  auto temp = routes_;
  temp += ".new";
  write_file(temp, routes.dump());
  std::filesystem::rename(temp, routes_);
}

std::vector<nlohmann::json> HttpsServer::requests() const {
  std::vector<nlohmann::json> out;
  std::istringstream in(read_file(log_));
  // Blank lines are skipped, and every other line must be one JSON object; json::parse throws
  // otherwise.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

MinisignKey make_minisign_key(const std::filesystem::path& dir, const std::string& name) {
  MinisignKey key{dir / (name + ".pub"), dir / (name + ".key"), {}};
  // -W makes a key without a password, and -f overwrites existing key files.
  run("minisign -G -W -f -p " + shell_quote(key.public_file.string()) + " -s " +
      shell_quote(key.secret_file.string()));
  // This encodes the whole public-key file in base64, which is the form the updater's pubkey
  // setting takes in these tests.
  key.pubkey_setting = hostkit::base64_encode(read_file(key.public_file));
  return key;
}

std::string minisign_sign(const MinisignKey& key, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy) {
  auto sig = file;
  sig += ".minisig";
  // -l asks for a legacy signature. The trusted comment is stored inside the .minisig file, whose
  // bytes are returned in base64.
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
      shell_quote(key.secret_file.string()) + " -m " + shell_quote(file.string()) + " -x " +
      shell_quote(sig.string()) + " -t " + shell_quote(trusted_comment));
  return hostkit::base64_encode(read_file(sig));
}

}  // namespace updater_test
