// The geometry of the window across runs, with a real window manager
// (openbox) moving, resizing, maximizing and minimizing it.
#include <gtest/gtest.h>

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
using testing_support::ChildProcess;
using testing_support::find_x_window;
using testing_support::request_close;
using testing_support::XWindowInfo;

// Each test runs on a private display with a window manager, so moves, resizes, maximizing and
// minimizing go through it as on a desktop. The state file is found through folders_.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ready()) << display_.problem(); }

  // Starts the program and waits for its loaded, visible window.
  std::unique_ptr<ChildProcess> start(XWindowInfo& window) {
    return launch_until_shown(folders_, window);
  }

  // Asks the window to close as a user would and expects status 0. In these tests a normal close
  // is what writes the geometry file.
  void close(ChildProcess& app, const XWindowInfo& window) {
    ASSERT_TRUE(request_close(window.id));
    EXPECT_EQ(app.wait(30s), 0) << app.output();
  }

  // Puts content at the state-file path before a launch, creating its folder first in case it does
  // not exist yet.
  void store(const std::string& content) {
    fs::create_directories(fs::path(folders_.window_state_file()).parent_path());
    write_file(folders_.window_state_file(), content);
  }

  PrivateDisplay display_{PrivateDisplay::WindowManager::kOpenbox};
  UserFolders folders_;
};

// The geometry file as the program writes it for one window.
std::string geometry_file(int width, int height, int x, int y, int prev_x, int prev_y,
                          bool maximized) {
  // The text is compared byte for byte with what the program writes, indentation and key order
  // included. Any change in the program's output format must be mirrored here.
  auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
  return "{\n"
         "  \"main\": {\n"
         "    \"width\": " +
         std::to_string(width) +
         ",\n"
         "    \"height\": " +
         std::to_string(height) +
         ",\n"
         "    \"x\": " +
         std::to_string(x) +
         ",\n"
         "    \"y\": " +
         std::to_string(y) +
         ",\n"
         "    \"prev_x\": " +
         std::to_string(prev_x) +
         ",\n"
         "    \"prev_y\": " +
         std::to_string(prev_y) +
         ",\n"
         "    \"maximized\": " +
         flag(maximized) +
         ",\n"
         "    \"visible\": true,\n"
         "    \"decorated\": true,\n"
         "    \"fullscreen\": false\n"
         "  }\n"
         "}";
}

// Runs xdotool on the test display and fails the test on a non-zero exit. The window manager may
// apply the action later, so callers poll with wait_for_window.
void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  ChildProcess tool(std::move(args), {{"DISPLAY", std::getenv("DISPLAY")}});
  ASSERT_EQ(tool.wait(30s), 0) << tool.output();
}

// Polls the window until `done` holds for it.
std::optional<XWindowInfo> wait_for_window(const std::function<bool(const XWindowInfo&)>& done) {
  // Returns the last window seen even when `done` never held within 30 s, or nullopt if no window
  // was found. Callers must therefore check both presence and the condition.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::optional<XWindowInfo> window;
  while (std::chrono::steady_clock::now() < deadline) {
    window = find_x_window(kWindowTitle);
    if (window && done(*window)) return window;
    std::this_thread::sleep_for(25ms);
  }
  return window;
}

TEST_F(GeometryTest, MovedAndResizedWindowIsSavedAndComesBackThere) {
  XWindowInfo window;
  auto app = start(window);
  ASSERT_NE(window.id, 0u);
  // With no stored file the window opens at its default spot, which later shows up as prev_x and
  // prev_y.
  EXPECT_EQ(window.x, 280);
  EXPECT_EQ(window.y, 110);
  const std::string id = std::to_string(window.id);
  xdotool({"windowsize", id, "1000", "700"});
  xdotool({"windowmove", id, "100", "150"});
  auto moved = wait_for_window([](const XWindowInfo& w) {
    return w.x == 100 && w.y == 150 && w.width == 1000 && w.height == 700;
  });
  ASSERT_TRUE(moved && moved->x == 100 && moved->width == 1000);
  close(*app, *moved);

  // Size and position come from the move, while prev_x and prev_y keep 280,110, where the window
  // first appeared.
  EXPECT_EQ(read_file(folders_.window_state_file()),
            geometry_file(1000, 700, 100, 150, 280, 110, false));

  XWindowInfo restored;
  auto again = start(restored);
  EXPECT_EQ(restored.x, 100);
  EXPECT_EQ(restored.y, 150);
  EXPECT_EQ(restored.width, 1000);
  EXPECT_EQ(restored.height, 700);
  close(*again, restored);
}

TEST_F(GeometryTest, RectangleOnNoMonitorKeepsTheCentredPositionWithTheSavedSize) {
  // The stored rectangle lies far outside the 1920x1080 screen, so the window keeps the saved size
  // but takes the default centred position 280,110.
  store(geometry_file(1000, 700, 5000, 5000, 4000, 4000, false));
  XWindowInfo window;
  auto app = start(window);
  EXPECT_EQ(window.width, 1000);
  EXPECT_EQ(window.height, 700);
  EXPECT_EQ(window.x, 280);
  EXPECT_EQ(window.y, 110);
  close(*app, window);
}

TEST_F(GeometryTest, KilledProgramLeavesThePreviousFileAlone) {
  const std::string previous = geometry_file(1100, 720, 300, 200, 280, 110, false);
  store(previous);
  XWindowInfo window;
  auto app = start(window);
  EXPECT_EQ(window.x, 300);
  EXPECT_EQ(window.y, 200);
  EXPECT_EQ(window.width, 1100);
  EXPECT_EQ(window.height, 720);
  xdotool({"windowmove", std::to_string(window.id), "50", "60"});
  ASSERT_TRUE(wait_for_window([](const XWindowInfo& w) { return w.x == 50; }));
  // SIGKILL leaves the program no chance to save. The move to 50,60 must not reach the file, which
  // stays byte-identical to what was stored.
  app->kill_now(SIGKILL);
  app->wait(30s);
  EXPECT_EQ(read_file(folders_.window_state_file()), previous);
}

TEST_F(GeometryTest, MaximizedAtCloseKeepsTheNormalGeometryAndMaximizesAgain) {
  XWindowInfo window;
  auto app = start(window);
  maximize(window.id);
  auto maximized = wait_for_window([](const XWindowInfo& w) { return w.width == 1920; });
  ASSERT_TRUE(maximized && maximized->width == 1920);
  close(*app, *maximized);
  // While maximized, the saved size and prev position stay at the normal 1360x860 at 280,110, and
  // only the flag records maximization. A restore therefore does not bring back a screen-sized
  // normal window.
  const auto saved = nlohmann::json::parse(read_file(folders_.window_state_file()));
  EXPECT_EQ(saved["main"]["maximized"], true);
  EXPECT_EQ(saved["main"]["width"], 1360);
  EXPECT_EQ(saved["main"]["height"], 860);
  EXPECT_EQ(saved["main"]["prev_x"], 280);
  EXPECT_EQ(saved["main"]["prev_y"], 110);

  XWindowInfo again_window;
  auto again = start(again_window);
  // Polled rather than taken from start(), since maximizing may land after the window first shows.
  auto remaximized = wait_for_window([](const XWindowInfo& w) { return w.width == 1920; });
  ASSERT_TRUE(remaximized);
  EXPECT_EQ(remaximized->width, 1920);
  close(*again, *remaximized);
}

TEST_F(GeometryTest, ClosedWhileFullscreenKeepsTheNormalGeometryAndGoesFullscreenAgain) {
  XWindowInfo window;
  auto app = start(window);
  // Moving first makes the saved 100,150 differ from the default position. This shows that the
  // normal place, not the fullscreen rectangle, is what gets kept.
  xdotool({"windowmove", std::to_string(window.id), "100", "150"});
  ASSERT_TRUE(wait_for_window([](const XWindowInfo& w) { return w.x == 100 && w.y == 150; }));
  set_fullscreen(window.id, true);
  auto full = wait_for_window([](const XWindowInfo& w) { return w.height == 1080; });
  ASSERT_TRUE(full && full->height == 1080);
  close(*app, *full);
  const auto saved = nlohmann::json::parse(read_file(folders_.window_state_file()));
  EXPECT_EQ(saved["main"]["fullscreen"], true);
  EXPECT_EQ(saved["main"]["width"], 1360);
  EXPECT_EQ(saved["main"]["height"], 860);
  EXPECT_EQ(saved["main"]["x"], 100);
  EXPECT_EQ(saved["main"]["y"], 150);

  // Fullscreen again, and leaving it gives back the normal geometry.
  XWindowInfo again_window;
  auto again = start(again_window);
  auto refull = wait_for_window([](const XWindowInfo& w) { return w.height == 1080; });
  ASSERT_TRUE(refull && refull->height == 1080);
  // Leaving fullscreen must bring back the normal geometry saved by the first run, 1360x860 at
  // 100,150.
  set_fullscreen(refull->id, false);
  auto normal = wait_for_window([](const XWindowInfo& w) { return w.height == 860; });
  ASSERT_TRUE(normal && normal->height == 860);
  EXPECT_EQ(normal->width, 1360);
  EXPECT_EQ(normal->x, 100);
  EXPECT_EQ(normal->y, 150);
  close(*again, *normal);
}

TEST_F(GeometryTest, ClosedWhileMinimizedKeepsItsPlaceAndSize) {
  XWindowInfo window;
  auto app = start(window);
  const std::string id = std::to_string(window.id);
  xdotool({"windowsize", id, "1000", "700"});
  xdotool({"windowmove", id, "100", "150"});
  ASSERT_TRUE(wait_for_window([](const XWindowInfo& w) {
    return w.x == 100 && w.y == 150 && w.width == 1000 && w.height == 700;
  }));
  minimize(window.id);
  // A minimized window is unmapped, so `mapped` turning false shows the window manager has taken
  // it.
  auto minimized = wait_for_window([](const XWindowInfo& w) { return !w.mapped; });
  ASSERT_TRUE(minimized && !minimized->mapped);
  close(*app, *minimized);
  // Closing while minimized still saves the place and size set before minimizing.
  const auto saved = nlohmann::json::parse(read_file(folders_.window_state_file()));
  EXPECT_EQ(saved["main"]["x"], 100);
  EXPECT_EQ(saved["main"]["y"], 150);
  EXPECT_EQ(saved["main"]["width"], 1000);
  EXPECT_EQ(saved["main"]["height"], 700);

  XWindowInfo restored;
  auto again = start(restored);
  EXPECT_EQ(restored.x, 100);
  EXPECT_EQ(restored.y, 150);
  close(*again, restored);
}

TEST_F(GeometryTest, SecondLaunchBringsAMinimizedWindowBack) {
  XWindowInfo window;
  auto app = start(window);
  minimize(window.id);
  ASSERT_TRUE(wait_for_window([](const XWindowInfo& w) { return !w.mapped; }));
  // The second launch exits with status 0 after reaching the running program, which must then map
  // its minimized window again.
  auto second = launch(folders_);
  EXPECT_EQ(second->wait(30s), 0) << second->output();
  auto back = wait_for_window([](const XWindowInfo& w) { return w.mapped; });
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->mapped);
  close(*app, *back);
}

}  // namespace
}  // namespace host_testing
