// The geometry file at the edges of a run: odd files where it should be, a
// size no screen holds, and an end of session that must still write it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/host/program_session.hpp"
#include "tests/support/x11_inspect.hpp"

namespace host_testing {
namespace {

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::write_file;
using testing_support::request_close;
using testing_support::XWindowInfo;

// No window manager: nothing but the program decides the window's size.
class GeometryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ready()) << display_.problem(); }
  PrivateDisplay display_;
  UserFolders folders_;
};

// Whatever stands at the geometry path, the window comes up as on a first
// run: centred, at its configured size.
TEST_F(GeometryFileTest, OddFileAtTheGeometryPathGivesTheDefaultWindow) {
  const std::string path = folders_.window_state_file();
  fs::create_directories(fs::path(path).parent_path());
  struct Case {
    const char* name;
    std::function<void()> make;
    // A normal end writes the file; the link to /dev/zero is killed instead,
    // since a fault there would replace /dev/zero itself when run as root
    // (the write side has its own unit test on a FIFO).
    bool closed_normally;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
      {"a 100 MB file",
       [&] {
         write_file(path, "{");
         fs::resize_file(path, 100'000'000);
       },
       true},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    c.make();
    XWindowInfo window;
    auto app = launch_until_shown(folders_, window);
    EXPECT_EQ(window.width, 1360);
    EXPECT_EQ(window.height, 860);
    EXPECT_EQ(window.x, 280);
    EXPECT_EQ(window.y, 110);
    if (!c.closed_normally) {
      app->kill_now(SIGKILL);
      app->wait(30s);
      continue;
    }
    ASSERT_TRUE(request_close(window.id));
    EXPECT_EQ(app->wait(30s), 0) << app->output();
    // The odd file has made way for this run's geometry.
    const auto saved = nlohmann::json::parse(read_file(path), nullptr, false);
    ASSERT_TRUE(saved.is_object() && saved.contains("main")) << read_file(path).substr(0, 200);
    EXPECT_EQ(saved["main"]["width"], 1360);
  }
}

// A size the file allows but no screen holds comes back cut to the screen's
// work area (with no window manager to cut it), and the page still loads.
TEST_F(GeometryFileTest, SizeLargerThanTheScreenComesBackCutToTheWorkArea) {
  fs::create_directories(fs::path(folders_.window_state_file()).parent_path());
  write_file(folders_.window_state_file(),
             R"({"main": [32767, 32767, 0, 0, 0, 0, false, true, true, false]})");
  XWindowInfo window;
  auto app = launch_until_shown(folders_, window);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(window.width, 1920);
  EXPECT_EQ(window.height, 1080);
  ASSERT_TRUE(request_close(window.id));
  EXPECT_EQ(app->wait(30s), 0) << app->output();
}

// SIGTERM and SIGHUP (what a session sends at logout) end the program as a
// close does: the geometry is written and the status is 0.
TEST_F(GeometryFileTest, EndOfSessionSignalsEndTheProgramAsACloseDoes) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(folders_.window_state_file());
    XWindowInfo window;
    auto app = launch_until_shown(folders_, window);
    ASSERT_NE(window.id, 0u);
    app->kill_now(signal);
    EXPECT_EQ(app->wait(30s), 0) << app->output();
    const auto saved =
        nlohmann::json::parse(read_file(folders_.window_state_file()), nullptr, false);
    ASSERT_TRUE(saved.is_object() && saved.contains("main")) << saved.dump();
    EXPECT_EQ(saved["main"]["x"], 280);
    EXPECT_EQ(saved["main"]["width"], 1360);
  }
}

}  // namespace
}  // namespace host_testing
