// Opening an address with the handler the desktop has for its scheme.
#include "platform/opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/probe_home.hpp"

namespace {

using namespace test_support;
using test_files::read_file;
using test_files::write_file;

class Opener : public ::testing::Test {
 protected:
  ProbeHome home;
  std::filesystem::path recorded = home.root.path() / "opened";

  void SetUp() override {
    // A stand-in browser that records the address it is given.
    const auto handler = home.root.path() / "browser.sh";
    write_file(handler, "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded.string() + ".tmp'\nmv '" +
                            recorded.string() + ".tmp' '" + recorded.string() + "'\n");
    ::chmod(handler.c_str(), 0755);
    // A desktop entry for the script claims the https scheme, and mimeapps.list names it as the
    // default. Both are written under the probe home's data and config folders.
    std::filesystem::create_directories(home.data / "applications");
    write_file(home.data / "applications" / "stand-in-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=\"" +
                   handler.string() + "\" %u\nMimeType=x-scheme-handler/https;\n");
    write_file(home.config / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=stand-in-browser.desktop;\n");
  }

  ChildExit open(const std::string& url) {
    // The system's own handlers stay out of the way.
    auto options =
        home.options({{"LORIVEX_PROBE_MODE", "open"},
                      {"LORIVEX_PROBE_URL", url},
                      {"XDG_DATA_DIRS", (home.root.path() / "no-system-data").string()},
                      {"XDG_CONFIG_DIRS", (home.root.path() / "no-system-config").string()}});
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    options.stderr_file = home.root.path() / "stderr";
    // Runs the probe in open mode; the tests inspect its exit code and the stderr file.
    return run(kProbe, {}, options);
  }
};

TEST_F(Opener, LaunchesTheDefaultHandlerWithTheAddress) {
  // The address has a percent-escape, query separators and a fragment, and it must reach the
  // handler byte for byte.
  const std::string url = "https://example.test/path?q=a%20b&x=1#frag";
  const auto ended = open(url);
  ASSERT_EQ(ended.code, 0) << read_file(home.root.path() / "stderr");
  ASSERT_TRUE(wait_for_file(recorded));
  EXPECT_EQ(read_file(recorded), url);
}

TEST_F(Opener, SchemeWithoutHandlerGivesTheSystemsError) {
  // No handler is registered for this scheme, so the probe must exit with 1 and an error on
  // stderr, and the script never records an address.
  const auto ended = open("lorivex-unhandled:thing");
  EXPECT_EQ(ended.code, 1);
  EXPECT_FALSE(read_file(home.root.path() / "stderr").empty());
  EXPECT_FALSE(std::filesystem::exists(recorded));
}

}  // namespace
