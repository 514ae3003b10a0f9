// The desktop's colour scheme from the settings portal: the forms a value
// takes, and the real client (in the probe) against a stand-in portal on a
// private session bus.
#include "platform/linux/color_scheme_portal.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/probe_home.hpp"
#include "tests/support/scratch_files.hpp"
#include "tests/support/session_bus.hpp"

namespace {

using namespace std::chrono_literals;
using platform::linux_impl::color_scheme_from_value;
using platform::linux_impl::ColorScheme;
using testing_support::ChildProcess;
using testing_support::PrivateSessionBus;
using testing_support::StandInPortal;

TEST(ColorSchemeValue, AUintInAnyFewVariantsIsTheScheme) {
  const struct {
    const char* text;
    std::optional<ColorScheme> scheme;
  } cases[] = {
      {"uint32 1", ColorScheme::kPreferDark},
      {"uint32 2", ColorScheme::kPreferLight},
      {"uint32 0", ColorScheme::kNoPreference},
      {"uint32 3", ColorScheme::kNoPreference},  // unknown values mean no preference
      {"<uint32 1>", ColorScheme::kPreferDark},
      {"<<uint32 2>>", ColorScheme::kPreferLight},  // the older Read's answer
      {"<<<<uint32 1>>>>", ColorScheme::kPreferDark},
      {"<<<<<uint32 1>>>>>", std::nullopt},
      {"int32 1", std::nullopt},
      {"byte 1", std::nullopt},
      {"'prefer-dark'", std::nullopt},
      {"<(uint32 1,)>", std::nullopt},
  };
  for (const auto& c : cases) {
    GVariant* value = g_variant_parse(nullptr, c.text, nullptr, nullptr, nullptr);
    ASSERT_NE(value, nullptr) << c.text;
    EXPECT_EQ(color_scheme_from_value(value), c.scheme) << c.text;
    g_variant_unref(value);
  }
  EXPECT_EQ(color_scheme_from_value(nullptr), std::nullopt);
}

class PortalClient : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus_.ready()) << bus_.problem(); }

  // The probe asks the portal on `address` (the private bus by default),
  // waiting at most `timeout` for the answer: long enough by default that no
  // answer comes too late, however busy the machine.
  std::unique_ptr<ChildProcess> ask(std::string address = "",
                                    std::chrono::milliseconds timeout = 30s,
                                    bool bus_first = false) {
    auto env = testing_support::glib_threads_environment();
    env["LORIVEX_PROBE_MODE"] = "color_scheme";
    env["LORIVEX_PROBE_TIMEOUT_MS"] = std::to_string(timeout.count());
    env["LORIVEX_PROBE_BUS_FIRST"] = bus_first ? "1" : "";
    env["DBUS_SESSION_BUS_ADDRESS"] = address.empty() ? bus_.address() : address;
    return std::make_unique<ChildProcess>(std::vector<std::string>{test_support::kProbe.string()},
                                          env);
  }

  PrivateSessionBus bus_;
};

TEST_F(PortalClient, StartReadsTheCurrentSchemeFromAnyPortal) {
  const struct {
    const char* name;
    uint32_t scheme;
    StandInPortal::Kind kind;
    const char* read;
  } cases[] = {
      {"dark", 1, StandInPortal::Kind::kCurrent, "dark"},
      {"light", 2, StandInPortal::Kind::kCurrent, "light"},
      {"no preference", 0, StandInPortal::Kind::kCurrent, "none"},
      {"older portal, dark", 1, StandInPortal::Kind::kOlder, "dark"},
      {"older portal, light", 2, StandInPortal::Kind::kOlder, "light"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.ready()) << bus.problem();
    StandInPortal portal(bus, c.scheme, c.kind);
    ASSERT_TRUE(portal.ready()) << portal.output();
    auto probe = ask(bus.address());
    EXPECT_TRUE(probe->wait_for_output(std::string("scheme ") + c.read + "\n", 30s))
        << probe->output();
  }
}

// An answer after the wait is told like an announcement.
TEST_F(PortalClient, LateAnswerComesLikeAnAnnouncement) {
  StandInPortal portal(bus_, 1, StandInPortal::Kind::kHeld);
  ASSERT_TRUE(portal.ready()) << portal.output();
  auto probe = ask("", 300ms);
  ASSERT_TRUE(probe->wait_for_output("scheme absent\n", 30s)) << probe->output();
  ASSERT_TRUE(portal.release());
  ASSERT_TRUE(probe->wait_for_output("changed dark\n", 30s)) << probe->output();
  EXPECT_EQ(probe->output(), "scheme absent\nchanged dark\n");
}

TEST_F(PortalClient, WithoutPortalOrBusTheSchemeIsAbsent) {
  auto on_empty_bus = ask();
  EXPECT_TRUE(on_empty_bus->wait_for_output("scheme absent\n", 30s)) << on_empty_bus->output();
  test_files::ScratchFolder folder;
  auto without_bus = ask("unix:path=" + (folder.path() / "no-bus").string());
  EXPECT_TRUE(without_bus->wait_for_output("scheme absent\n", 30s)) << without_bus->output();
}

// A session without a bus gets none started for the question: a bus of the
// program's own would have no portal, and would outlive the program.
TEST_F(PortalClient, NoBusIsStartedWhenTheSessionHasNone) {
  test_files::ScratchFolder folder;
  const auto marker = folder.path() / "bus-started";
  const auto launcher = folder.path() / "dbus-launch";
  test_files::write_file(launcher, "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  auto env = testing_support::glib_threads_environment();
  env["LORIVEX_PROBE_MODE"] = "color_scheme";
  env["LORIVEX_PROBE_TIMEOUT_MS"] = "30000";
  env["DBUS_SESSION_BUS_ADDRESS"] = "";  // removed
  env["XDG_RUNTIME_DIR"] = folder.path().string();
  env["DISPLAY"] = ":0";
  env["PATH"] = folder.path().string() + ":/usr/bin:/bin";
  ChildProcess probe({test_support::kProbe.string()}, env);
  EXPECT_TRUE(probe.wait_for_output("scheme absent\n", 30s)) << probe.output();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(PortalClient, FollowsTheColourSchemeAnnouncementsOnly) {
  StandInPortal portal(bus_, 2);
  ASSERT_TRUE(portal.ready()) << portal.output();
  auto probe = ask();
  ASSERT_TRUE(probe->wait_for_output("scheme light\n", 30s)) << probe->output();
  // Once the probe has its answer it follows: it subscribed before asking.
  ASSERT_TRUE(portal.announce_color_scheme(1));
  ASSERT_TRUE(probe->wait_for_output("changed dark\n", 30s)) << probe->output();
  // Other settings, other namespaces and values of another type pass by.
  ASSERT_TRUE(portal.announce("org.freedesktop.appearance", "accent-color", "<(0.1, 0.2, 0.3)>"));
  ASSERT_TRUE(portal.announce("org.gnome.desktop.interface", "color-scheme", "<uint32 2>"));
  ASSERT_TRUE(portal.announce("org.freedesktop.appearance", "color-scheme", "<'prefer-light'>"));
  ASSERT_TRUE(portal.announce_color_scheme(0));
  ASSERT_TRUE(probe->wait_for_output("changed none\n", 30s)) << probe->output();
  EXPECT_EQ(probe->output(), "scheme light\nchanged dark\nchanged none\n");
}

// Even on a connection whose end the event loop hears of: by default the
// bus library ends the process then.
TEST_F(PortalClient, SessionBusGoingAwayLeavesTheProgramRunning) {
  StandInPortal portal(bus_, 1);
  ASSERT_TRUE(portal.ready()) << portal.output();
  auto probe = ask("", 30s, true);
  ASSERT_TRUE(probe->wait_for_output("scheme dark\n", 30s)) << probe->output();
  bus_.stop();
  ASSERT_TRUE(probe->wait_for_output("bus closed\n", 30s)) << probe->output();
  EXPECT_TRUE(probe->running()) << probe->output();
}

}  // namespace
