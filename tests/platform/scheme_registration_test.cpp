// Registration of the URL scheme through the probe, in a private home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tests/platform/probe_home.hpp"

namespace {

using namespace test_support;
using test_files::read_file;
using test_files::write_file;

// The desktop file's name is the identifier followed by "-lorivex.desktop", as the expected text
// below spells out.
constexpr char kIdentifier[] = "com.example.lorivex";
const std::string kDesktopFile = "com.example.lorivex-lorivex.desktop";

// Builds the expected entry for a given Exec value. The program path comes in already quoted, and
// %u is appended for the address.
std::string expected_entry(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=com.example.lorivex\n"
         "Comment=URL:com.example.lorivex protocol\nExec=" +
         exec + " %u\nNoDisplay=true\nTerminal=false\nMimeType=x-scheme-handler/lorivex;\n";
}

class SchemeRegistration : public ::testing::Test {
 protected:
  ProbeHome home;
  std::filesystem::path applications = home.data / "applications";
  std::filesystem::path mimeapps = home.config / "mimeapps.list";

  // Registers `program` for the lorivex scheme in the private home. Its stderr goes to a file, so
  // failed assertions can print it.
  ChildExit register_with(const std::filesystem::path& program, bool drop_caps = false) {
    auto options = home.options({{"LORIVEX_PROBE_MODE", "register"},
                                 {"LORIVEX_PROBE_SCHEME", "lorivex"},
                                 {"LORIVEX_PROBE_ID", kIdentifier},
                                 {"LORIVEX_PROBE_DROP_CAPS", drop_caps ? "1" : "0"}});
    options.stderr_file = home.root.path() / "stderr";
    return run(program, {}, options);
  }

  // Returns the folder's entry names, sorted for comparison. A missing folder gives an empty list
  // because the error is ignored.
  std::vector<std::string> files_in(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SchemeRegistration, WritesEntryAndDefaultKeepingOtherLinesAndFollowsAMove) {
  // The existing list has a comment, another section and a stale default for the scheme. Only that
  // one value may change, and every other line must stay in place.
  const std::string existing =
      "# my associations\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
      "[Default Applications]\nx-scheme-handler/lorivex=stale.desktop;\n"
      "text/html=browser.desktop;\n";
  write_file(mimeapps, existing);
  ASSERT_EQ(register_with(kProbe).code, 0) << read_file(home.root.path() / "stderr");
  EXPECT_EQ(read_file(applications / kDesktopFile), expected_entry("\"" + kProbe.string() + "\""));
  const std::string registered =
      "# my associations\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
      "[Default Applications]\nx-scheme-handler/lorivex=" +
      kDesktopFile + ";\ntext/html=browser.desktop;\n";
  EXPECT_EQ(read_file(mimeapps), registered);

  // The program moves to a folder whose name needs quoting; the next start
  // points the entry there.
  const auto moved_folder = home.root.path() / "moved $here";
  // Inside the quoted Exec value '$' gets a backslash, and the desktop file's own string escaping
  // doubles that backslash. The entry therefore holds "moved \\$here".
  std::filesystem::create_directories(moved_folder);
  const auto moved = moved_folder / "lorivex probe";
  std::filesystem::copy_file(kProbe, moved);
  std::filesystem::permissions(moved, std::filesystem::perms::owner_all);
  ASSERT_EQ(register_with(moved).code, 0) << read_file(home.root.path() / "stderr");
  EXPECT_EQ(read_file(applications / kDesktopFile),
            expected_entry("\"" + home.root.path().string() + "/moved \\\\$here/lorivex probe\""));
  EXPECT_EQ(read_file(mimeapps), registered);
  // Registering again overwrites the same entry and leaves no extra file in either folder.
  EXPECT_EQ(files_in(applications), std::vector<std::string>{kDesktopFile});
  EXPECT_EQ(files_in(home.config), std::vector<std::string>{"mimeapps.list"});
}

// The desktop's own launcher starts the registered program wherever it lies,
// with the address unchanged: the probe, copied to an awkward path, registers
// itself there, and `gio open` on the address starts it again.
TEST_F(SchemeRegistration, GioOpenStartsTheProgramAtAnyPathWithTheAddress) {
  // The address carries percent signs, a %u field code, quotes, a shell variable, backticks and
  // non-ASCII text, all of which must arrive unchanged.
  const std::string url = R"(lorivex:open/a%20b?x=1&y="q"&z=$HOME`id`\%u %% 'é')";
  const auto record = home.root.path() / "started";
  const auto empty = home.root.path() / "empty";
  std::filesystem::create_directories(empty);
  // Each name puts characters that need escaping into the program's path. Every registration
  // replaces the one entry, so gio always finds the latest path.
  for (const std::string name : {"plain/lorivex", "100% sure/lorivex%u %%", R"(a b/"q" 'p' (1))",
                                 "$HOME/`id`;x", R"(back\slash\/x\)", R"(all/%" $`\ ')"}) {
    SCOPED_TRACE(name);
    const auto program = home.root.path() / "programs" / name;
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(kProbe, program, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(register_with(program).code, 0) << read_file(home.root.path() / "stderr");

    // The record is removed before each launch, so the previous name's record is never read.
    std::filesystem::remove(record);
    // Only the private homes count; no session bus to announce the launch on.
    auto options = home.options({{"LORIVEX_PROBE_MODE", "record_args"},
                                 {"LORIVEX_PROBE_RECORD", record.string()},
                                 {"XDG_DATA_DIRS", empty.string()},
                                 {"XDG_CONFIG_DIRS", empty.string()},
                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + empty.string()}});
    options.stderr_file = home.root.path() / "gio-stderr";
    const auto opened = run("/usr/bin/gio", {"open", url}, options);
    ASSERT_EQ(opened.code, 0) << read_file(options.stderr_file);
    // gio may return before the started program has written its record, hence the wait. On a
    // timeout the current entry is printed.
    ASSERT_TRUE(wait_for_file(record)) << read_file(applications / kDesktopFile);
    const auto started = nlohmann::json::parse(read_file(record));
    EXPECT_EQ(started["exe"], program.string());
    // The address must be the program's only argument.
    EXPECT_EQ(started["args"], nlohmann::json::array({url}));
  }
}

TEST_F(SchemeRegistration, FailingStepEndsItWithAnErrorAndLeavesNoPartialFile) {
  // Root passes permission checks, so the probe drops its capabilities.
  const struct {
    const char* name;
    void (*arrange)(const std::filesystem::path& applications, const std::filesystem::path& config);
    bool entry_written;
  } cases[] = {
      {"read-only applications folder",
       [](const auto& applications, const auto&) {
         std::filesystem::create_directories(applications);
         ::chmod(applications.c_str(), 0555);
       },
       false},
      {"applications is a file",
       [](const auto& applications, const auto&) { write_file(applications, "not a folder"); },
       false},
      {"read-only configuration folder",
       [](const auto&, const auto& config) { ::chmod(config.c_str(), 0555); }, true},
  };
  // Each case gets its own ProbeHome, so one case's permission changes cannot reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeHome fresh;
    const auto apps = fresh.data / "applications";
    write_file(fresh.config / "mimeapps.list", "[Default Applications]\n");
    c.arrange(apps, fresh.config);
    auto options = fresh.options({{"LORIVEX_PROBE_MODE", "register"},
                                  {"LORIVEX_PROBE_SCHEME", "lorivex"},
                                  {"LORIVEX_PROBE_ID", kIdentifier},
                                  {"LORIVEX_PROBE_DROP_CAPS", "1"}});
    options.stderr_file = fresh.root.path() / "stderr";
    const auto ended = run(kProbe, {}, options);
    // Each case must end with code 1 and a message on stderr. In the read-only configuration case,
    // the entry is already written by the time the default cannot be.
    EXPECT_EQ(ended.code, 1);
    EXPECT_FALSE(read_file(options.stderr_file).empty());
    if (c.entry_written) {
      EXPECT_EQ(files_in(apps), std::vector<std::string>{kDesktopFile});
      EXPECT_EQ(read_file(apps / kDesktopFile), expected_entry("\"" + kProbe.string() + "\""));
    } else if (std::filesystem::is_directory(apps)) {
      EXPECT_TRUE(files_in(apps).empty());
    }
    EXPECT_EQ(files_in(fresh.config), std::vector<std::string>{"mimeapps.list"});
    EXPECT_EQ(read_file(fresh.config / "mimeapps.list"), "[Default Applications]\n");
  }
}

TEST_F(SchemeRegistration, SymlinkedMimeappsListStaysALink) {
  const auto real = home.root.path() / "dotfiles-mimeapps.list";
  write_file(real, "[Default Applications]\n");
  std::filesystem::create_symlink(real, mimeapps);
  ASSERT_EQ(register_with(kProbe).code, 0) << read_file(home.root.path() / "stderr");
  EXPECT_TRUE(std::filesystem::is_symlink(mimeapps));
  // The real file gets the scheme's default under its section, and the name in the config folder
  // stays a link.
  EXPECT_EQ(read_file(real),
            "[Default Applications]\nx-scheme-handler/lorivex=" + kDesktopFile + ";\n");
}

}  // namespace
