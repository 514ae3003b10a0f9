/*
 * Drives WindowStateStore through load, window_created, move and resize events, close_requested
 * and save. It runs against a FakeWindow that logs each operation it is asked for as a string and
 * reports failure for any operation named in its failing set. Tests build records with geometry()
 * and monitor(), write them with format_geometry_file, and read saved output back with
 * parse_geometry_file. The fixture's file_, inside a scratch folder owned by the fixture, is the
 * only state shared between a load and a save. The order the tests follow is load, then
 * window_created (restore or capture), then events, then close_requested, then save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "shell/plugins/window_state/geometry_file_reader.hpp"
#include "shell/plugins/window_state/geometry_file_writer.hpp"
#include "shell/plugins/window_state/window_state_store.hpp"
#include "tests/shell/plugins/window_state/fake_window.hpp"
#include "tests/support/scratch_files.hpp"

namespace hostkit {
namespace {

using hostkit::Monitor;
using test_files::read_file;
using test_files::ScratchFolder;
using test_files::write_file;
using testing::FakeWindow;
using Calls = std::vector<std::string>;

// Arguments follow the field order the writer emits: width, height, x, y, prev_x, prev_y, then
// maximized, visible, decorated and fullscreen. The flag defaults describe a normal, visible,
// decorated window, which is what most restore cases store.
WindowGeometry geometry(uint32_t w, uint32_t h, int32_t x, int32_t y, int32_t px, int32_t py,
                        bool maximized = false, bool visible = true, bool decorated = true,
                        bool fullscreen = false) {
  return {w, h, x, y, px, py, maximized, visible, decorated, fullscreen};
}

// Every test monitor has the same name and the same trailing 1.0, so cases differ by position and
// size alone. No work area is set here; monitor_with_panel adds one when a case needs a work area
// smaller than the monitor.
Monitor monitor(int32_t x, int32_t y, uint32_t w, uint32_t h) { return {"m", {x, y}, {w, h}, 1.0}; }

// A monitor with a panel of `panel` pixels along its top edge.
Monitor monitor_with_panel(int32_t x, int32_t y, uint32_t w, uint32_t h, uint32_t panel) {
  Monitor m = monitor(x, y, w, h);
  // Example: monitor_with_panel(0, 0, 1920, 1080, 30) gives a work area at (0,30) of 1920x1050,
  // the size the restored-size cases expect on the first monitor.
  m.work_position = {x, y + static_cast<int32_t>(panel)};
  m.work_size = {w, h - panel};
  return m;
}

// gtest builds a new fixture for each test, so every test gets its own folder and file_ starts out
// absent.
class WindowStateStoreTest : public ::testing::Test {
 protected:
  // Writes `records` as the geometry file and loads it into `store`.
  void load_records(WindowStateStore& store, const GeometryCache& records) {
    // Records go through the real writer, so load sees exactly what a save would produce. An
    // ASSERT inside this void helper returns only from the helper, not from the calling test.
    write_file(file_, format_geometry_file(records));
    ASSERT_TRUE(store.load(file_).ok());
  }

  GeometryCache saved_records() {
    // A parse failure is reported as a non-fatal failure and gives an empty cache, so callers
    // never read a half-parsed result.
    auto parsed = parse_geometry_file(read_file(file_));
    EXPECT_TRUE(parsed.ok()) << parsed.error_message();
    return parsed.ok() ? *parsed : GeometryCache{};
  }

  ScratchFolder folder_;
  // Declared after folder_, so folder_ is already constructed when this initialiser runs; swapping
  // the two members would read folder_ before it exists.
  std::filesystem::path file_ = folder_ / ".window-state.json";
};

TEST_F(WindowStateStoreTest, FirstRunCapturesTheCreatedWindowAndSavesIt) {
  // With no file, load fails but leaves an empty cache; window_created then captures the window's
  // own geometry instead of applying anything.
  WindowStateStore store;
  EXPECT_FALSE(store.load(file_).ok());
  EXPECT_TRUE(store.records().empty());

  FakeWindow window;  // hidden and undecorated, as the host creates it
  store.window_created(window);
  EXPECT_EQ(window.calls, Calls{});  // nothing applied, nothing shown
  // With the host's flags visible/decorated keep their defaults.
  EXPECT_EQ(store.record("main"), geometry(1360, 860, 280, 110, 0, 0));

  store.close_requested(window);
  // close_requested refreshes the record from the window, and a save with no open windows writes
  // only the cache. The exact text pins two-space indentation, key order and the lack of a
  // trailing newline.
  ASSERT_TRUE(store.save(file_, {}).ok());
  EXPECT_EQ(read_file(file_),
            "{\n  \"main\": {\n    \"width\": 1360,\n    \"height\": 860,\n    \"x\": 280,\n"
            "    \"y\": 110,\n    \"prev_x\": 0,\n    \"prev_y\": 0,\n    \"maximized\": false,\n"
            "    \"visible\": true,\n    \"decorated\": true,\n    \"fullscreen\": false\n  }\n}");
}

TEST_F(WindowStateStoreTest, DefaultRecordCountsAsNothingSaved) {
  // A record equal to WindowGeometry{} is treated like a missing one: nothing is applied, and the
  // capture replaces the zeroed entry.
  WindowStateStore store;
  load_records(store, {{"main", WindowGeometry{}}});
  FakeWindow window;
  store.window_created(window);
  EXPECT_EQ(window.calls, Calls{});
  EXPECT_EQ(store.record("main"), geometry(1360, 860, 280, 110, 0, 0));
}

TEST_F(WindowStateStoreTest, RestorePlacesTheWindowOnlyWhenACornerIsOnAMonitor) {
  const std::vector<Monitor> one = {monitor(0, 0, 1920, 1080)};
  // Each case pairs a stored record and a monitor list with the exact calls the restore must make,
  // in this order: outer position (only when placed), inner size, maximize (only when the record
  // says so), then set_fullscreen with the record's flag.
  struct Case {
    const char* name;
    WindowGeometry record;
    std::vector<Monitor> monitors;
    Calls expected;
  };
  // A corner counts as on a monitor when mx <= cx < mx + w and my <= cy < my + h, with the right
  // and bottom corners at x + width and y + height. For example, x = -800 with width 800 puts a
  // corner at 0, which is on the monitor, while x = 1920 is just past it. A maximized record is
  // checked and placed at prev_x/prev_y instead of x/y. In the last case, 2147483647 + 2147483650
  // would wrap to 1 in 32 bits; the expected calls pin that the corner sum does not wrap.
  const Case cases[] = {
      {"whole rectangle on the monitor",
       geometry(800, 600, 100, 100, 0, 0),
       one,
       {"set_outer_position(100,100)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"monitor gone: size, maximized and fullscreen still applied",
       geometry(800, 600, 3000, 100, 3000, 100, true, true, true, true),
       one,
       {"set_inner_size(800,600)", "maximize", "set_fullscreen(true)"}},
      {"only the top-left corner on the monitor",
       geometry(800, 600, 1900, 1000, 0, 0),
       one,
       {"set_outer_position(1900,1000)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"only the bottom-right corner on the monitor",
       geometry(800, 600, -700, -500, 0, 0),
       one,
       {"set_outer_position(-700,-500)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"right edge at the monitor's left edge",
       geometry(800, 600, -800, 0, 0, 0),
       one,
       {"set_outer_position(-800,0)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"left edge at the monitor's x + width",
       geometry(800, 600, 1920, 0, 0, 0),
       one,
       {"set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"top edge at the monitor's y + height",
       geometry(800, 600, 0, 1080, 0, 0),
       one,
       {"set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"on the second monitor of the list",
       geometry(800, 600, 2000, 100, 0, 0),
       {monitor(0, 0, 1920, 1080), monitor(1920, 0, 2560, 1440)},
       {"set_outer_position(2000,100)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"monitor left of the primary",
       geometry(800, 600, -1500, 200, 0, 0),
       {monitor(-1920, 0, 1920, 1080)},
       {"set_outer_position(-1500,200)", "set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"no monitors",
       geometry(800, 600, 100, 100, 0, 0),
       {},
       {"set_inner_size(800,600)", "set_fullscreen(false)"}},
      {"maximized record placed at prev_x/prev_y",
       geometry(800, 600, 5000, 5000, 100, 50, true),
       one,
       {"set_outer_position(100,50)", "set_inner_size(800,600)", "maximize",
        "set_fullscreen(false)"}},
      {"maximized record whose prev_x/prev_y is off screen",
       geometry(800, 600, 100, 100, 5000, 5000, true),
       one,
       {"set_inner_size(800,600)", "maximize", "set_fullscreen(false)"}},
      {"corner past the 32-bit range does not wrap onto the monitor",
       geometry(2147483650u, 600, 2147483647, 0, 0, 0),
       one,
       {"set_inner_size(2147483650,600)", "set_fullscreen(false)"}},
  };
  // A fresh store and window for each case keep one case's record or logged calls from leaking
  // into the next.
  for (const auto& c : cases) {
    WindowStateStore store;
    load_records(store, {{"main", c.record}});
    FakeWindow window;
    window.monitors = c.monitors;
    store.window_created(window);
    EXPECT_EQ(window.calls, c.expected) << c.name;
    // Restoring only reads the record; window_created on a known label must not overwrite it with
    // the window's pre-restore geometry.
    EXPECT_EQ(store.record("main"), c.record) << c.name << ": a restore changes no record";
  }
}

TEST_F(WindowStateStoreTest, RestoredSizeIsCutToTheWorkAreaOfTheMonitorItComesBackOn) {
  // The work areas are 1920x1050 at (0,30) and 2560x1400 at (1920,40).
  const std::vector<Monitor> two = {monitor_with_panel(0, 0, 1920, 1080, 30),
                                    monitor_with_panel(1920, 0, 2560, 1440, 40)};
  struct Case {
    const char* name;
    WindowGeometry record;
    std::vector<std::string> failing;
    std::string expected_size;
  };
  // Width and height are capped separately by the work area of the monitor the record lands on.
  // For example, 32767x900 at (2000,100) lands on the second monitor and becomes min(32767, 2560)
  // by min(900, 1400) = 2560x900. When no monitor matches, the expected sizes show the first
  // monitor's work area is used. When primary_monitor fails, the saved size passes through uncut.
  const Case cases[] = {
      {"largest size the file allows, on the first monitor",
       geometry(32767, 32767, 100, 100, 0, 0),
       {},
       "set_inner_size(1920,1050)"},
      {"on the second monitor",
       geometry(32767, 900, 2000, 100, 0, 0),
       {},
       "set_inner_size(2560,900)"},
      {"monitor gone: the primary one's work area",
       geometry(4000, 4000, 9000, 9000, 0, 0),
       {},
       "set_inner_size(1920,1050)"},
      {"maximized record",
       geometry(5000, 5000, 0, 0, 100, 100, true),
       {},
       "set_inner_size(1920,1050)"},
      {"a size that fits stays",
       geometry(1000, 700, 100, 100, 0, 0),
       {},
       "set_inner_size(1000,700)"},
      {"primary monitor unknown: the size as saved",
       geometry(4000, 4000, 9000, 9000, 0, 0),
       {"primary_monitor"},
       "set_inner_size(4000,4000)"},
  };
  for (const Case& c : cases) {
    WindowStateStore store;
    load_records(store, {{"main", c.record}});
    FakeWindow window;
    window.monitors = two;
    // Only the case's named operation is made to fail; a failing primary_monitor does not end the
    // restore, since the size is still applied.
    window.failing = {c.failing.begin(), c.failing.end()};
    store.window_created(window);
    // The test searches for the size call rather than matching the whole log, because placement
    // and the other calls vary between cases.
    EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), c.expected_size),
              window.calls.end())
        << c.name << ": " << ::testing::PrintToString(window.calls);
    // The cap affects only what the window is given, so the cut size never feeds back into the
    // cache.
    EXPECT_EQ(store.record("main"), c.record) << c.name << ": the saved size stays in the record";
  }
}

// set_fullscreen is always called with the stored flag, but maximize is only ever called, never
// undone. A window that starts maximized stays maximized when the record says it is not.
TEST_F(WindowStateStoreTest, SavedFullscreenFalseIsAppliedButMaximizedFalseDoesNotUnmaximize) {
  WindowStateStore store;
  load_records(store, {{"main", geometry(800, 600, 100, 100, 0, 0)}});
  FakeWindow window;
  window.maximized = true;
  window.fullscreen = true;
  store.window_created(window);
  EXPECT_FALSE(window.fullscreen);
  EXPECT_TRUE(window.maximized);
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "unmaximize"), 0);
}

TEST_F(WindowStateStoreTest, FirstFailingOperationEndsTheRestore) {
  const WindowGeometry record = geometry(800, 600, 100, 100, 100, 100, true);
  struct Case {
    const char* failing;
    Calls expected;
  };
  // Each case fails one operation and expects the log to hold everything up to and including that
  // call, and nothing after it. A failing available_monitors ends the restore before any call, and
  // a failing maximize leaves set_fullscreen uncalled; the record stays as loaded either way.
  const Case cases[] = {
      {"available_monitors", {}},
      {"set_outer_position", {"set_outer_position(100,100)"}},
      {"set_inner_size", {"set_outer_position(100,100)", "set_inner_size(800,600)"}},
      {"maximize", {"set_outer_position(100,100)", "set_inner_size(800,600)", "maximize"}},
  };
  for (const auto& c : cases) {
    WindowStateStore store;
    load_records(store, {{"main", record}});
    FakeWindow window;
    window.failing = {c.failing};
    store.window_created(window);
    EXPECT_EQ(window.calls, c.expected) << c.failing;
    EXPECT_EQ(store.record("main"), record) << c.failing;
  }
}

// Maximizing or going fullscreen moves and resizes the window; a close in
// that state keeps the normal geometry, and the next run restores it there.
TEST_F(WindowStateStoreTest, ClosedMaximizedOrFullscreenComesBackInItsNormalPlace) {
  struct Case {
    const char* name;
    bool maximized, fullscreen;
    WindowGeometry saved;
    Calls restore;
  };
  // Maximized trace: the capture gives 1360x860 at (280,110), and the normal move to (300,120)
  // pushes (280,110) into prev. The maximized move to (0,0) becomes x,y and pushes (300,120) into
  // prev, and the 1920x1080 resize is dropped. The restore then places the window at prev,
  // (300,120). In the fullscreen case both later events are dropped, so x,y stay (300,120) and the
  // restore uses them.
  const Case cases[] = {
      {"maximized (only the move is recorded)",
       true,
       false,
       geometry(1360, 860, 0, 0, 300, 120, true),
       {"set_outer_position(300,120)", "set_inner_size(1360,860)", "maximize",
        "set_fullscreen(false)"}},
      {"fullscreen (neither is recorded)",
       false,
       true,
       geometry(1360, 860, 300, 120, 280, 110, false, true, true, true),
       {"set_outer_position(300,120)", "set_inner_size(1360,860)", "set_fullscreen(true)"}},
  };
  for (const Case& c : cases) {
    {
      // Scoped so that the first run's store and window are gone before the next run loads the
      // file.
      WindowStateStore store;
      FakeWindow window;
      store.window_created(window);
      window.position = {300, 120};
      store.window_moved(window, window.position);
      window.maximized = c.maximized;
      window.fullscreen = c.fullscreen;
      window.position = {0, 0};
      window.size = {1920, 1080};
      store.window_moved(window, window.position);
      store.window_resized(window, window.size);
      store.close_requested(window);
      ASSERT_TRUE(store.save(file_, {}).ok());
    }
    EXPECT_EQ(saved_records().at("main"), c.saved) << c.name;

    WindowStateStore next_run;
    ASSERT_TRUE(next_run.load(file_).ok());
    FakeWindow window;
    next_run.window_created(window);
    EXPECT_EQ(window.calls, c.restore) << c.name;
  }
}

TEST_F(WindowStateStoreTest, ClosedWhileMinimizedKeepsTheNormalGeometry) {
  WindowStateStore store;
  FakeWindow window;
  store.window_created(window);
  // The position and size reported while minimized are dropped, both as events and at close, so
  // the capture from window_created survives.
  window.minimized = true;
  window.position = {-32000, -32000};
  window.size = {160, 28};
  store.window_moved(window, window.position);
  store.window_resized(window, window.size);
  store.close_requested(window);
  EXPECT_EQ(store.record("main"), geometry(1360, 860, 280, 110, 0, 0));
}

TEST_F(WindowStateStoreTest, ZeroInnerSizeAtCloseIsIgnored) {
  WindowStateStore store;
  FakeWindow window;
  store.window_created(window);
  // At close a 0x0 inner size is skipped while the position is still taken. Unlike window_moved,
  // close leaves prev at 0,0, giving 1360x860 at (50,60).
  window.size = {0, 0};
  window.position = {50, 60};
  store.close_requested(window);
  EXPECT_EQ(store.record("main"), geometry(1360, 860, 50, 60, 0, 0));
}

TEST_F(WindowStateStoreTest, MovesAndResizesOfANormalWindowAreRecorded) {
  WindowStateStore store;
  FakeWindow window;
  store.window_created(window);
  // Each recorded move shifts the previous x,y into prev: after (10,20) and then (30,40), the
  // record holds x,y = 30,40 and prev = 10,20.
  store.window_moved(window, {10, 20});
  store.window_moved(window, {30, 40});
  store.window_resized(window, {1000, 700});
  EXPECT_EQ(store.record("main"), geometry(1000, 700, 30, 40, 10, 20));

  // A failed minimized/maximized query counts as false.
  window.failing = {"is_minimized", "is_maximized"};
  // So both events count as coming from a normal window: x,y become 50,60 and prev becomes 30,40.
  store.window_moved(window, {50, 60});
  store.window_resized(window, {900, 650});
  EXPECT_EQ(store.record("main"), geometry(900, 650, 50, 60, 30, 40));
}

TEST_F(WindowStateStoreTest, HostFlagsCarryVisibleAndDecoratedThroughUntouched) {
  // main uses the reader's array form with visible and decorated false. The window reports both as
  // true, yet with the default flags the saved main keeps false for both, because these flags are
  // neither applied nor captured.
  const WindowGeometry main = geometry(800, 600, 100, 100, 0, 0, false, false, false);
  // other has no window this run, so it is written back from the cache as loaded, minus its extra
  // key.
  const WindowGeometry other = geometry(640, 480, 7, 8, 9, 10, true, true, false, true);
  // Extra keys are read, and gone after the next save.
  write_file(file_, R"({
    "other": {"width": 640, "height": 480, "x": 7, "y": 8, "prev_x": 9, "prev_y": 10,
              "maximized": true, "visible": true, "decorated": false, "fullscreen": true,
              "extra": {"k": [1, 2]}},
    "main": [800, 600, 100, 100, 0, 0, false, false, false, false]
  })");
  WindowStateStore store;
  ASSERT_TRUE(store.load(file_).ok()) << read_file(file_);
  FakeWindow window;
  window.visible = true;
  window.decorated = true;
  store.window_created(window);
  // With the default flags no set_decorations, show or set_focus call is made.
  EXPECT_EQ(window.calls, (Calls{"set_outer_position(100,100)", "set_inner_size(800,600)",
                                 "set_fullscreen(false)"}));
  store.close_requested(window);
  ASSERT_TRUE(store.save(file_, {}).ok());

  const GeometryCache saved = saved_records();
  EXPECT_EQ(saved.at("main"), main);
  EXPECT_EQ(saved.at("other"), other);
  EXPECT_EQ(read_file(file_).find("extra"), std::string::npos);
}

TEST_F(WindowStateStoreTest, AllFlagsAlsoRestoreDecorationsAndVisibility) {
  // GeometryFlags::All adds set_decorations before placement, and show and set_focus after
  // set_fullscreen.
  WindowStateStore store(GeometryFlags::All);
  load_records(store, {{"main", geometry(800, 600, 100, 100, 0, 0, false, true, false)}});
  FakeWindow window;
  store.window_created(window);
  EXPECT_EQ(window.calls,
            (Calls{"set_decorations(false)", "set_outer_position(100,100)",
                   "set_inner_size(800,600)", "set_fullscreen(false)", "show", "set_focus"}));

  // Capturing a new window records it as created, then shows it.
  FakeWindow second("second");
  store.window_created(second);
  EXPECT_EQ(second.calls, (Calls{"show", "set_focus"}));
  // The capture takes the fake's initial hidden, undecorated state before showing it, so visible
  // and decorated stay false in the record.
  EXPECT_EQ(store.record("second"), geometry(1360, 860, 280, 110, 0, 0, false, false, false));
}

TEST_F(WindowStateStoreTest, EventsOutsideTheFlagsAreIgnored) {
  // Capture also respects the flags. The size-only record never gets x,y, and the position-only
  // record never gets a size, while its captured (280,110) moves into prev on the first move.
  WindowStateStore size_only(GeometryFlags::Size);
  WindowStateStore position_only(GeometryFlags::Position);
  FakeWindow window;
  size_only.window_created(window);
  position_only.window_created(window);
  for (WindowStateStore* store : {&size_only, &position_only}) {
    store->window_moved(window, {10, 20});
    store->window_resized(window, {100, 200});
  }
  EXPECT_EQ(size_only.record("main"), geometry(100, 200, 0, 0, 0, 0));
  EXPECT_EQ(position_only.record("main"), geometry(0, 0, 10, 20, 280, 110));
}

TEST_F(WindowStateStoreTest, FailedCaptureStoresTheDefaultRecordAndStillFollowsTheWindow) {
  // When a capture query fails, the label still gets WindowGeometry{}, and later events update it:
  // the resize gives 1000x700 with every other field still zero.
  WindowStateStore store;
  FakeWindow window;
  window.failing = {"outer_position"};
  store.window_created(window);
  EXPECT_EQ(store.record("main"), WindowGeometry{});
  window.failing.clear();
  store.window_resized(window, {1000, 700});
  EXPECT_EQ(store.record("main"), geometry(1000, 700, 0, 0, 0, 0));
}

TEST_F(WindowStateStoreTest, TheRestoresOwnWindowChangesAreNotRecorded) {
  const WindowGeometry record = geometry(800, 600, 100, 100, 0, 0);
  WindowStateStore store;
  load_records(store, {{"main", record}});
  FakeWindow window;
  int reported = 0;
  // This back end reports the restore's changes at once, on the same thread.
  window.on_moved = [&](hostkit::PhysicalPosition p) {
    ++reported;
    store.window_moved(window, {p.x + 1, p.y + 1});
  };
  window.on_resized = [&](hostkit::PhysicalSize s) {
    ++reported;
    store.window_resized(window, {s.width + 1, s.height + 1});
  };
  store.window_created(window);
  EXPECT_EQ(reported, 2);
  EXPECT_EQ(store.record("main"), record);

  // Once the restore has ended, the same reports are recorded.
  ASSERT_TRUE(window.set_outer_position({200, 300}).ok());
  // set_outer_position now fires on_moved, and the store records (201,301) after the offset,
  // pushing (100,100) into prev.
  EXPECT_EQ(store.record("main"), geometry(800, 600, 201, 301, 100, 100));
}

TEST_F(WindowStateStoreTest, EventsFromAnotherThreadDuringARestoreAreDroppedWithoutWaiting) {
  WindowStateStore store;
  load_records(store, {{"main", geometry(800, 600, 100, 100, 0, 0)}});
  FakeWindow window;
  std::promise<void> restore_running, event_handled;
  // Parks the restoring thread inside the restore until the other thread's events have run, so
  // those events are certain to arrive mid-restore.
  window.on_resized = [&](hostkit::PhysicalSize) {
    restore_running.set_value();
    event_handled.get_future().wait();
  };
  std::thread restore([&] { store.window_created(window); });
  restore_running.get_future().wait();
  // Must neither record nor block on the cache the restore holds.
  auto event = std::async(std::launch::async, [&] {
    FakeWindow same("main");
    store.window_moved(same, {1, 2});
    store.window_resized(same, {3, 4});
  });
  // The five-second limit turns a blocked event into a failure instead of a hang. event_handled is
  // set before the join either way, so the restore thread can finish.
  const bool finished = event.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  event_handled.set_value();
  restore.join();
  ASSERT_TRUE(finished) << "an event waited for the restore";
  EXPECT_EQ(store.record("main"), geometry(800, 600, 100, 100, 0, 0));

  // And while a caller holds the guard itself.
  {
    // restore_guard is the lock the restore holds; holding it from the test makes the store treat
    // the move as arriving mid-restore and drop it.
    std::lock_guard guard(store.restore_guard());
    store.window_moved(window, {5, 6});
  }
  EXPECT_EQ(store.record("main")->x, 100);
}

TEST_F(WindowStateStoreTest, SaveRefreshesOpenWindowsAndCreatesFolders) {
  WindowStateStore store;
  auto window = std::make_shared<FakeWindow>();
  // save refreshes every window it is given before writing and creates missing parent folders.
  // (5,6) and 1000x800 reach a file two folders down, and the refresh leaves prev at 0,0.
  store.window_created(*window);
  window->position = {5, 6};
  window->size = {1000, 800};
  const auto nested = folder_ / "a" / "b" / ".window-state.json";
  ASSERT_TRUE(store.save(nested, {window}).ok());
  auto parsed = parse_geometry_file(read_file(nested));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->at("main"), geometry(1000, 800, 5, 6, 0, 0));
}

TEST_F(WindowStateStoreTest, FailedSaveLeavesTheOldFile) {
  const std::string old_text = "previous content";
  write_file(file_, old_text);
  WindowStateStore store;
  auto window = std::make_shared<FakeWindow>();
  store.window_created(*window);

  window->failing = {"is_maximized"};  // a window query fails: nothing is written
  // A failing window query makes save return an error before anything is written, so the previous
  // file stays byte for byte.
  EXPECT_FALSE(store.save(file_, {window}).ok());
  EXPECT_EQ(read_file(file_), old_text);

  // The folder cannot be made: a file stands where it should be.
  window->failing.clear();
  write_file(folder_ / "blocker", "");
  EXPECT_FALSE(store.save(folder_ / "blocker" / ".window-state.json", {window}).ok());
  EXPECT_EQ(read_file(file_), old_text);
}

TEST_F(WindowStateStoreTest, UnusableFileGivesAnEmptyCacheAndTheNextSaveWritesThisRun) {
  // The second entry has nine fields where the first has ten. The whole file is rejected rather
  // than partly loaded, so gone never reaches the next save.
  write_file(file_,
             "{\"gone\": [1, 1, 0, 0, 0, 0, false, true, true, false], "
             "\"main\": [1, 1, 0, 0, 0, 0, false, true, true]}");
  WindowStateStore store;
  EXPECT_FALSE(store.load(file_).ok());
  FakeWindow window;
  store.window_created(window);
  ASSERT_TRUE(store.save(file_, {}).ok());
  const GeometryCache saved = saved_records();
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.count("main"), 1u);
}

}  // namespace
}  // namespace hostkit
