// Installing and restarting end the process: the program composed like the
// host runs as a child process, driven from its page through the
// environment (see fixture_app_main.cpp).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/shell/plugins/updater_page/page_support.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch_files.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

class ProcessEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    shared_ = std::make_unique<test_files::ScratchFolder>();
    pki_ = std::make_unique<updater_test::TestPki>(updater_test::make_test_pki(shared_->path()));
    server_ = std::make_unique<updater_test::HttpsServer>(*pki_, shared_->path());
    key_ = updater_test::make_minisign_key(shared_->path(), "release");
  }
  static void TearDownTestSuite() {
    server_.reset();
    pki_.reset();
    shared_.reset();
  }

  std::map<std::string, std::string> child_env(const std::string& script) {
    auto env = updater_page::user_environment(root_.path());
    env["LX_UPDATER_ENDPOINT"] = server_->url("/latest.json");
    env["LX_UPDATER_PUBKEY"] = key_.pubkey_setting;
    env["LX_UPDATER_CA"] = pki_->ca_cert.string();
    env["LX_START_LOG"] = (root_.path() / "starts.jsonl").string();
    env["LX_DRIVE_ONCE"] = (root_.path() / "driven").string();
    env["LX_DRIVE_SCRIPT"] = script;
    return env;
  }

  std::vector<json> starts() {
    std::vector<json> lines;
    std::ifstream in(root_.path() / "starts.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  std::optional<fs::path> window_state_file() {
    for (const auto& entry : fs::recursive_directory_iterator(root_.path() / "config"))
      if (entry.path().filename() == ".window-state.json") return entry.path();
    return std::nullopt;
  }

  test_files::ScratchFolder root_;
  static inline std::unique_ptr<test_files::ScratchFolder> shared_;
  static inline std::unique_ptr<updater_test::TestPki> pki_;
  static inline std::unique_ptr<updater_test::HttpsServer> server_;
  static inline updater_test::MinisignKey key_;
};

// What the program printed after "page answered: ", once the line has come
// to its end (`line_end`, the answer's last character and the newline).
std::optional<std::string> page_answer(testing_support::ChildProcess& app,
                                       const std::string& line_end) {
  constexpr std::string_view kAnswered = "page answered: ";
  if (!app.wait_for_output(std::string(kAnswered), 90s) || !app.wait_for_output(line_end, 10s))
    return std::nullopt;
  const std::string output = app.output();
  const size_t at = output.find(kAnswered) + kAnswered.size();
  return output.substr(at, output.find('\n', at) - at);
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TEST_F(ProcessEnd, SignedReleaseStartsTheInstallerAndEndsTheProgram) {
  const auto record = root_.path() / "installer-args.txt";
  const auto srv = shared_->path() / "srv-install";
  fs::create_directories(srv);
  test_files::write_file(srv / "setup.exe", updater_page::recording_installer(record));
  auto zip = updater_page::zip_installer(srv / "setup.exe", srv / "release.zip");
  auto signature = updater_test::minisign_sign(
      key_, zip, "timestamp:1765000000\tfile:release.zip\tversion:v0.4.0");
  server_->set_routes(
      {{"/latest.json",
        {{"body", updater_page::release_manifest("0.4.0", server_->url("/release.zip"), signature)
                      .dump()}}},
       {"/release.zip", {{"body_file", zip.string()}}}});

  testing_support::ChildProcess app({FIXTURE_APP}, child_env(R"js(
    const I = window.__HOSTKIT_INTERNALS__;
    const update = await I.invoke("plugin:updater|check", { timeout: 15000 });
    const onEvent = I.transformCallback(() => {});
    await I.invoke("plugin:updater|download_and_install", { rid: update.rid, onEvent });
    return "answered";
  )js"));
  auto status = app.wait(90s);
  ASSERT_TRUE(status.has_value()) << app.output();
  EXPECT_EQ(*status, 0) << app.output();
  EXPECT_EQ(app.output().find("page answered"), std::string::npos) << app.output();

  ASSERT_TRUE(wait_until([&] { return fs::exists(record); }, 20s));
  std::ifstream in(record);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  EXPECT_EQ(args, (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
  // No exit event: the geometry is not stored.
  EXPECT_FALSE(window_state_file().has_value());
}

TEST_F(ProcessEnd, InstallerThatCannotStartLeavesTheUpdateAndTheInstanceInPlace) {
  // Signed, and an executable as the installer kinds go ("MZ"), but not a
  // program this system can start.
  const auto srv = shared_->path() / "srv-unstartable";
  fs::create_directories(srv);
  test_files::write_file(srv / "setup.exe", "MZ but not a program");
  auto signature = updater_test::minisign_sign(key_, srv / "setup.exe", "version:0.4.0");
  server_->set_routes({{"/latest.json",
                        {{"body", updater_page::release_manifest(
                                      "0.4.0", server_->url("/unstartable.exe"), signature)
                                      .dump()}}},
                       {"/unstartable.exe", {{"body_file", (srv / "setup.exe").string()}}}});

  // Installs the same update three times: twice from the downloaded bytes,
  // once in one step. The page keeps listening for deep links afterwards.
  auto env = child_env(R"js(
    window.addEventListener("lx:deep-link", (event) =>
      console.log("lx-update deep-link " + JSON.stringify(event.detail)));
    const I = window.__HOSTKIT_INTERNALS__;
    const attempt = async (command, args) => {
      try {
        await I.invoke(command, args);
        return "answered";
      } catch (e) {
        return String(e);
      }
    };
    const update = await I.invoke("plugin:updater|check", { timeout: 15000 });
    const onEvent = I.transformCallback(() => {});
    const bytesRid = await I.invoke("plugin:updater|download", { rid: update.rid, onEvent });
    const install = { updateRid: update.rid, bytesRid };
    return [await attempt("plugin:updater|install", install),
            await attempt("plugin:updater|install", install),
            await attempt("plugin:updater|download_and_install", { rid: update.rid, onEvent })];
  )js");
  env["LORIVEX_LOG_CONSOLE"] = "1";
  testing_support::ChildProcess app({FIXTURE_APP}, env);
  const auto answer = page_answer(app, "]\n");
  ASSERT_TRUE(answer) << app.output();
  auto errors = json::parse(*answer, nullptr, false);
  ASSERT_TRUE(errors.is_array() && errors.size() == 3) << app.output();
  for (const auto& error : errors) {
    EXPECT_EQ(error, errors[0]);
    EXPECT_NE(error.get<std::string>().find(" (os error "), std::string::npos) << error;
  }
  EXPECT_TRUE(app.running());

  // The program still holds the instance: a second launch hands its deep
  // link over and ends, without a window of its own.
  testing_support::ChildProcess second({FIXTURE_APP, "lorivex://open/board-7"}, env);
  EXPECT_EQ(second.wait(60s), 0) << second.output();
  EXPECT_EQ(second.output().find("started again"), std::string::npos) << second.output();
  EXPECT_TRUE(app.wait_for_output("lx-update deep-link [\"lorivex://open/board-7\"]", 30s))
      << app.output();
  EXPECT_TRUE(app.running());
  EXPECT_EQ(starts().size(), 2u);
}

// The HTTP, crypto and ZIP libraries are loaded by the first update command
// that needs each, and then serve it: the check and download fetch over TLS,
// the install verifies the signature and unpacks the archive before the
// installer (not startable here) fails.
TEST_F(ProcessEnd, UpdaterLibrariesLoadWithTheFirstCommandsAndServeThem) {
  const auto srv = shared_->path() / "srv-lazy";
  fs::create_directories(srv);
  test_files::write_file(srv / "setup.exe", "MZ but not a program");
  auto zip = updater_page::zip_installer(srv / "setup.exe", srv / "release.zip");
  auto signature = updater_test::minisign_sign(key_, zip, "version:0.4.0");
  server_->set_routes(
      {{"/latest.json",
        {{"body",
          updater_page::release_manifest("0.4.0", server_->url("/lazy.zip"), signature).dump()}}},
       {"/lazy.zip", {{"body_file", zip.string()}}}});

  auto env = child_env(updater_page::kCheckDownloadInstallScript);
  env["LX_REPORT_LIBRARIES"] = "1";
  testing_support::ChildProcess app({FIXTURE_APP}, env);
  const auto answer = page_answer(app, "\"\n");
  ASSERT_TRUE(answer) << app.output();
  const std::string output = app.output();
  EXPECT_NE(output.find("updater libraries at start: none\n"), std::string::npos) << output;
  EXPECT_NE(output.find("updater libraries after the commands: libcurl,libssl,libcrypto,libzip\n"),
            std::string::npos)
      << output;
  // Verified and unpacked: only starting the installer failed.
  EXPECT_NE(answer->find(" (os error "), std::string::npos) << *answer;
  EXPECT_TRUE(app.running());
}

TEST_F(ProcessEnd, RestartEndsTheProgramAndStartsItAgainWithTheSameArguments) {
  const std::vector<std::string> argv = {FIXTURE_APP, "--profile", "two words"};
  testing_support::ChildProcess app(argv, child_env(R"js(
    window.__HOSTKIT_INTERNALS__.invoke("plugin:process|restart");
    return "sent";
  )js"));
  auto status = app.wait(60s);
  ASSERT_TRUE(status.has_value()) << app.output();
  EXPECT_EQ(*status, 0) << app.output();
  // The exit event ran before the new start.
  EXPECT_TRUE(window_state_file().has_value());

  ASSERT_TRUE(wait_until([&] { return starts().size() >= 2; }, 30s)) << app.output();
  auto lines = starts();
  ASSERT_EQ(lines.size(), 2u);
  const pid_t second = lines[1]["pid"].get<pid_t>();
  EXPECT_NE(lines[0]["pid"], lines[1]["pid"]);
  EXPECT_EQ(lines[0]["pid"].get<pid_t>(), app.pid());
  auto first_argv = lines[0]["argv"].get<std::vector<std::string>>();
  auto second_argv = lines[1]["argv"].get<std::vector<std::string>>();
  ASSERT_EQ(second_argv.size(), argv.size());
  EXPECT_EQ(fs::canonical(second_argv[0]), fs::canonical(FIXTURE_APP));
  EXPECT_EQ(std::vector<std::string>(second_argv.begin() + 1, second_argv.end()),
            std::vector<std::string>(argv.begin() + 1, argv.end()));
  EXPECT_EQ(first_argv, argv);

  // The new process is not our child: it ends itself once its page is up.
  if (!wait_until([&] { return ::kill(second, 0) != 0; }, 60s)) {
    ::kill(second, SIGKILL);
    ADD_FAILURE() << "the restarted program did not end";
  }
}

}  // namespace
