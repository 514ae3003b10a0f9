// Start-up of the program as a user meets it: the window, its colour before
// the page paints, deep links given at start, and the URL scheme handler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/host/program_session.hpp"
#include "tests/support/mapped_libraries.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {
namespace {

namespace fs = std::filesystem;
using test_files::read_file;
using testing_support::find_x_window;
using testing_support::request_close;
using testing_support::wait_for_mapped_window;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ready()) << display_.problem(); }
  PrivateDisplay display_;
  UserFolders folders_;
};

TEST_F(StartupTest, WindowAppearsCentredUndecoratedAndClosingSavesItsGeometry) {
  auto app = launch(folders_);
  ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  const auto window = wait_for_mapped_window(kWindowTitle, 30s);
  ASSERT_TRUE(window) << app->output();
  EXPECT_EQ(window->width, 1360);
  EXPECT_EQ(window->height, 860);
  EXPECT_EQ(window->x, (1920 - 1360) / 2);
  EXPECT_EQ(window->y, (1080 - 860) / 2);
  ASSERT_TRUE(window->decorated.has_value());
  EXPECT_FALSE(*window->decorated);
  EXPECT_EQ(window->min_width, 960);
  EXPECT_EQ(window->min_height, 640);

  ASSERT_TRUE(request_close(window->id));
  EXPECT_EQ(app->wait(30s), 0) << app->output();
  const auto saved = nlohmann::json::parse(read_file(folders_.window_state_file()));
  ASSERT_TRUE(saved.contains("main")) << saved.dump();
  EXPECT_EQ(saved["main"]["width"], 1360);
  EXPECT_EQ(saved["main"]["height"], 860);
  EXPECT_EQ(saved["main"]["x"], 280);
  EXPECT_EQ(saved["main"]["y"], 110);
  EXPECT_EQ(saved["main"]["maximized"], false);
  EXPECT_EQ(saved["main"].size(), 10u);
}

// The updater's HTTP, crypto and ZIP libraries are loaded by its first
// command, never by a start.
TEST_F(StartupTest, StartMapsNoneOfTheUpdaterLibraries) {
  auto app = launch(folders_);
  ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  ASSERT_TRUE(wait_for_mapped_window(kWindowTitle, 30s)) << app->output();
  EXPECT_EQ(testing_support::mapped_libraries_text(app->pid(), testing_support::kUpdaterLibraries),
            "none");
}

struct ThemeCase {
  const char* gtk_theme;
  Pixel background;
};

class BackgroundTest : public StartupTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(BackgroundTest, WindowBackgroundFollowsTheSystemTheme) {
  auto app = launch(folders_, {}, {{"GTK_THEME", GetParam().gtk_theme}});
  ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  const auto window = wait_for_mapped_window(kWindowTitle, 30s);
  ASSERT_TRUE(window);
  // Once the page has painted its band, read the clear half.
  const auto clear_half = wait_for_clear_half(*window);
  ASSERT_TRUE(clear_half) << "the page never painted";
  const auto clear = screen_pixel(clear_half->x, clear_half->y);
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->red, GetParam().background.red);
  EXPECT_EQ(clear->green, GetParam().background.green);
  EXPECT_EQ(clear->blue, GetParam().background.blue);
}

INSTANTIATE_TEST_SUITE_P(Themes, BackgroundTest,
                         ::testing::Values(ThemeCase{"Adwaita:dark", {20, 20, 20}},
                                           ThemeCase{"Adwaita", {246, 245, 242}}));

TEST_F(StartupTest, DeepLinkGivenAtStartReachesTheListeningPage) {
  auto app = launch(folders_, {"LORIVEX:Open"});
  const std::string delivered = fixture_line("deep-link [\"lorivex:Open\"]");
  ASSERT_TRUE(app->wait_for_output(delivered, 60s)) << app->output();
  const std::string output = app->output();
  // Delivered once, after the page had started listening.
  const auto listening_at = output.find(fixture_line("listening"));
  ASSERT_NE(listening_at, std::string::npos);
  EXPECT_LT(listening_at, output.find(delivered));
  EXPECT_EQ(output.find(delivered), output.rfind(delivered));
  // The plugin still answers the current link after the delivery.
  const std::string current = fixture_line("current [\"lorivex:Open\"]");
  const auto after_delivery = [&] {
    const auto now = app->output();
    return now.find(current, now.find(delivered)) != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!after_delivery() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(25ms);
  }
  EXPECT_TRUE(after_delivery()) << app->output();
}

TEST_F(StartupTest, DeepLinkGivenAtStartWaitsForAPageThatLoadsLate) {
  auto app = launch(folders_, {"lorivex:late"});
  // Every page process is frozen as soon as it exists, so the page cannot
  // load, until the window has shown without it 4 s after set-up: the moment
  // the start-up link is due.
  FrozenProcesses frozen;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto next_look = std::chrono::steady_clock::now();
  std::optional<testing_support::XWindowInfo> window;
  while (!window && std::chrono::steady_clock::now() < deadline) {
    for (pid_t pid : web_processes(app->pid())) frozen.freeze(pid);
    // The X server is asked less often: each look is a connection of its own.
    if (std::chrono::steady_clock::now() >= next_look) {
      window = find_x_window(kWindowTitle);
      if (window && !window->mapped) window.reset();
      next_look = std::chrono::steady_clock::now() + 100ms;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(window) << app->output();
  ASSERT_FALSE(frozen.empty());
  // The delivery thread wakes at about the same moment as the one that showed
  // the window; this pause lets it find the page frozen. The test holds with
  // any timing: it is what shows a link sent too early.
  std::this_thread::sleep_for(2s);
  frozen.thaw();

  const std::string delivered = fixture_line("deep-link [\"lorivex:late\"]");
  ASSERT_TRUE(app->wait_for_output(delivered, 60s)) << app->output();
  ASSERT_TRUE(app->wait_for_output(fixture_line("current [\"lorivex:late\"]"), 60s));
  const std::string output = app->output();
  EXPECT_LT(output.find(fixture_line("listening")), output.find(delivered)) << output;
  EXPECT_EQ(output.find(delivered), output.rfind(delivered)) << output;
}

TEST_F(StartupTest, UrlWithAFurtherArgumentIsNoDeepLink) {
  auto app = launch(folders_, {"lorivex:a", "extra"});
  ASSERT_TRUE(app->wait_for_output(fixture_line("current null"), 60s)) << app->output();
  // A start-up delivery would come 4 s after set-up; give it time to show.
  std::this_thread::sleep_for(6s);
  EXPECT_EQ(app->output().find(fixture_line("deep-link")), std::string::npos) << app->output();
}

unsigned mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  EXPECT_EQ(info.st_uid, ::geteuid()) << path;
  return info.st_mode & 07777;
}

// Starts the program, waits until its page has painted, closes its window;
// what it printed. (The page's console reaches the output only while the web
// view keeps its data on disk.)
std::string run_once(const UserFolders& folders, std::map<std::string, std::string> env = {}) {
  auto app = launch(folders, {}, std::move(env));
  const auto window = wait_for_mapped_window(kWindowTitle, 60s);
  EXPECT_TRUE(window && wait_for_clear_half(*window)) << app->output();
  EXPECT_TRUE(window && request_close(window->id));
  EXPECT_EQ(app->wait(30s), 0) << app->output();
  return app->output();
}

// What the web view keeps (stored data, the HTTP cache with the pages'
// addresses and answers) lies in folders of the user that nobody else may
// enter, and nothing of it in the shared temporary folder.
TEST_F(StartupTest, WebDataAndCacheLiveInFoldersClosedToOthers) {
  const std::string tmp = folders_.root() + "/tmp";
  fs::create_directories(tmp);
  const std::string cache = folders_.cache() + "/" + kIdentifier;
  const std::string config = folders_.config() + "/" + kIdentifier;
  const std::vector<std::string> created = {folders_.cache(), cache, config, config + "/webview"};
  run_once(folders_, {{"TMPDIR", tmp}});
  for (const auto& folder : created) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_FALSE(fs::is_empty(cache)) << "the web view's cache is elsewhere";
  for (const auto& entry : fs::directory_iterator(tmp)) {
    EXPECT_EQ(entry.path().filename().string().find(kIdentifier), std::string::npos)
        << entry.path();
  }

  // A folder of the user's that an older version left open is closed.
  ::chmod(cache.c_str(), 0755);
  run_once(folders_, {{"TMPDIR", tmp}});
  EXPECT_EQ(mode_of(cache), 0700u);
}

TEST_F(StartupTest, AWebFolderOwnedByAnotherUserIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const std::function<std::string(const UserFolders&)> places[] = {
      [](const UserFolders& f) { return f.cache() + "/" + kIdentifier; },
      [](const UserFolders& f) { return f.config() + "/" + kIdentifier + "/webview"; },
  };
  for (const auto& place : places) {
    UserFolders folders;
    const std::string foreign = place(folders);
    SCOPED_TRACE(foreign);
    fs::create_directories(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 2000, 2000), 0);
    ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
    const std::string output = run_once(folders);
    EXPECT_NE(output.find("lorivex: " + foreign + " belongs to another user"), std::string::npos)
        << output;
    EXPECT_TRUE(fs::is_empty(foreign));
  }
}

// The desktop entry names the program file that ran last.
std::string desktop_entry_path(const UserFolders& folders) {
  return folders.data() + "/applications/" + kIdentifier + "-lorivex.desktop";
}

void expect_registered(const UserFolders& folders, const std::string& program) {
  const std::string exec = "Exec=\"" + program + "\" %u\n";
  const std::string handler =
      std::string("x-scheme-handler/lorivex=") + kIdentifier + "-lorivex.desktop;\n";
  std::string entry, mimeapps;
  // Written during set-up, which may still run when the page reports.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    entry = read_file(desktop_entry_path(folders));
    mimeapps = read_file(folders.config() + "/mimeapps.list");
    if (entry.find(exec) != std::string::npos && mimeapps.find(handler) != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(entry.find(exec), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/lorivex;\n"), std::string::npos) << entry;
  EXPECT_NE(mimeapps.find(handler), std::string::npos) << mimeapps;
}

void run_until_loaded_and_close(const UserFolders& folders, const std::string& program) {
  auto app = launch(folders, {}, {}, program);
  ASSERT_TRUE(app->wait_for_output(fixture_line("loaded"), 60s)) << app->output();
  expect_registered(folders, program);
  const auto window = wait_for_mapped_window(kWindowTitle, 30s);
  ASSERT_TRUE(window);
  ASSERT_TRUE(request_close(window->id));
  EXPECT_EQ(app->wait(30s), 0) << app->output();
}

TEST_F(StartupTest, SchemeHandlerFollowsTheProgramFile) {
  run_until_loaded_and_close(folders_, fixture_program());

  const std::string moved = folders_.root() + "/moved/lorivex-copy";
  fs::create_directories(fs::path(moved).parent_path());
  fs::copy_file(fixture_program(), moved);
  run_until_loaded_and_close(folders_, moved);
}

}  // namespace
}  // namespace host_testing
