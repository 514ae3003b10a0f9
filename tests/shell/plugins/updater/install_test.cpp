// Installer preparation: kinds, the temporary folder, ZIP unpacking (with
// hostile entries), installer command lines, and the install flow up to the
// launch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <regex>

#include "shell/plugins/updater/install.hpp"
#include "tests/shell/plugins/updater/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

using namespace hostkit;
using namespace updater_test;
using test_files::read_file;
using test_files::ScratchFolder;
namespace fs = std::filesystem;

// Entries "name=content", or "link:name=target" for a Unix symbolic link.
std::vector<uint8_t> make_zip(const fs::path& dir, const std::vector<std::string>& entries) {
  auto path = dir / "fixture.zip";
  // Each call writes the same dir/fixture.zip, so a second call in one test replaces the earlier
  // archive rather than adding to it.
  fs::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  std::vector<std::string> contents;  // kept alive until the archive is written
  // Reserving space means push_back never reallocates, so the data pointers handed to
  // zip_source_buffer stay valid even for short strings stored inline.
  contents.reserve(entries.size());
  for (const auto& e : entries) {
    // The split is at the first '=' only, so content may itself hold '='. For example,
    // "link:dir=../.." gives the name "link:dir" and the content "../..".
    auto eq = e.find('=');
    std::string name = e.substr(0, eq);
    contents.push_back(e.substr(eq + 1));
    bool link = name.starts_with("link:");
    // The five characters of "link:" are removed, and the entry's content becomes the link target
    // text.
    if (link) name = name.substr(5);
    zip_source_t* source =
        zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << name;
    // The upper 16 bits of the external attributes hold the Unix mode, and S_IFLNK marks the entry
    // as a symbolic link rather than a regular file.
    if (link)
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  // The archive is only written here, which is when the buffers kept in `contents` are read.
  EXPECT_EQ(zip_close(archive), 0);
  // The tests pass the archive as in-memory bytes, as a download would arrive.
  return bytes_of(read_file(path));
}

std::vector<fs::path> listing(const fs::path& dir) {
  std::vector<fs::path> out;
  // Paths are relative and the walk is recursive, so an empty result means nothing was written
  // anywhere under dir.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(fs::relative(e.path(), dir));
  return out;
}

TEST(InstallerKind, IsToldByTheLeadingBytes) {
  struct Case {
    std::string bytes;
    std::optional<InstallerKind> kind;
  };
  // The fourth case is a ZIP although its first four bytes match none of the three signatures,
  // while "PK\x01\x02" is refused, so the check is more than a "PK" prefix. Four of the eight MSI
  // header bytes are not enough, while two bytes "MZ" are.
  const Case cases[] = {
      {std::string("PK\x03\x04rest", 8), InstallerKind::kZip},
      {std::string("PK\x05\x06", 4), InstallerKind::kZip},
      {std::string("PK\x07\x08", 4), InstallerKind::kZip},
      {std::string("PK00PK\x03\x04", 8), InstallerKind::kZip},
      {"MZ", InstallerKind::kNsis},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), InstallerKind::kMsi},
      {std::string("PK\x01\x02", 4), std::nullopt},
      {std::string("\xD0\xCF\x11\xE0", 4), std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
      {"#!/bin/sh", std::nullopt},
  };
  for (const auto& c : cases) {
    auto kind = detect_installer_kind(bytes_of(c.bytes));
    if (c.kind) {
      ASSERT_TRUE(kind);
      EXPECT_EQ(*kind, *c.kind);
    } else {
      ASSERT_FALSE(kind);
      // Every unrecognised input gives this same message.
      EXPECT_EQ(kind.error_message(), "invalid updater binary format");
    }
  }
}

TEST(UpdateFolder, IsNewAndNamedAfterProgramAndVersion) {
  ScratchFolder temp;
  auto folder = create_update_folder(temp.path(), "Lorivex", "0.4.0");
  ASSERT_TRUE(folder) << folder.error_message();
  EXPECT_TRUE(std::regex_match(folder->filename().string(),
                               std::regex("Lorivex-0\\.4\\.0-updater-[A-Za-z0-9]{6}")));

  // The pre-made folder forces a clash with the first draw. draws.at would throw on a third call,
  // so passing proves exactly one redraw.
  fs::create_directory(temp.path() / "Lorivex-0.4.0-updater-AAAAAA");
  std::vector<std::string> draws = {"AAAAAA", "BBBBBB"};
  size_t next = 0;
  auto redrawn =
      create_update_folder(temp.path(), "Lorivex", "0.4.0", [&] { return draws.at(next++); });
  ASSERT_TRUE(redrawn);
  EXPECT_EQ(redrawn->filename(), "Lorivex-0.4.0-updater-BBBBBB");
}

TEST(ZipUnpack, UnpacksAndFindsTheInstaller) {
  ScratchFolder temp;
  auto zip = make_zip(temp.path(), {"readme.txt=hello", "docs/guide.md=guide",
                                    "Lorivex_0.4.0_x64-setup.exe=MZinstaller"});
  auto prepared = prepare_installer(zip, temp.path(), "Lorivex", "0.4.0");
  ASSERT_TRUE(prepared) << prepared.error_message();
  EXPECT_EQ(prepared->first, InstallerKind::kNsis);
  EXPECT_EQ(prepared->second.filename(), "Lorivex_0.4.0_x64-setup.exe");
  EXPECT_EQ(read_file(prepared->second), "MZinstaller");
  // The whole archive is unpacked beside the installer, not just the installer entry.
  EXPECT_EQ(read_file(prepared->second.parent_path() / "docs" / "guide.md"), "guide");

  auto msi = make_zip(temp.path(), {"Lorivex.msi=package"});
  auto package = prepare_installer(msi, temp.path(), "Lorivex", "0.4.0");
  ASSERT_TRUE(package) << package.error_message();
  // An archive holding only a .msi entry is reported as an MSI installer.
  EXPECT_EQ(package->first, InstallerKind::kMsi);
}

TEST(ZipUnpack, NeedsAnExeOrMsiEntry) {
  ScratchFolder temp;
  for (auto entries : std::vector<std::vector<std::string>>{
           {"readme.txt=x"}, {"setup.EXE=x", "setup.exe.txt=x", "msi=x"}}) {
    auto prepared =
        prepare_installer(make_zip(temp.path(), entries), temp.path(), "Lorivex", "0.4.0");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error_message(), "binary for the current target not found in the archive");
  }
}

TEST(ZipUnpack, RefusesEntriesThatLeaveTheFolder) {
  for (const char* hostile :
       {"../evil.exe=x", "/tmp/lorivex-absolute-evil.exe=x", "a/../../evil.exe=x", "..\\evil.exe=x",
        "C:/evil.exe=x", "link:setup.exe=/etc/passwd", "link:dir=../.."}) {
    SCOPED_TRACE(hostile);
    ScratchFolder temp;
    fs::create_directory(temp.path() / "out");
    // A harmless "first.exe" comes first, so the empty listing below shows that every entry is
    // checked before any is written.
    auto zip = make_zip(temp.path(), {"first.exe=x", hostile});
    auto status = unpack_zip(zip, temp.path() / "out");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error_message(), "invalid Zip archive: Invalid file path");
    // Nothing at all was written, inside or outside.
    EXPECT_TRUE(listing(temp.path() / "out").empty());
    EXPECT_FALSE(fs::exists(temp.path() / "evil.exe"));
    EXPECT_FALSE(fs::exists("/tmp/lorivex-absolute-evil.exe"));
  }
}

TEST(ZipUnpack, ReportsAnArchiveThatIsNotOne) {
  ScratchFolder temp;
  // The bytes start with a valid local-header signature, so the refusal comes from reading the
  // archive; only the message prefix is fixed.
  auto status = unpack_zip(bytes_of(std::string("PK\x03\x04garbage", 11)), temp.path());
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error_message().starts_with("invalid Zip archive: "))
      << status.error_message();
}

TEST(InstallerArguments, NsisQuoting) {
  struct Case {
    const char* arg;
    const char* escaped;
  };
  for (const auto& c : {
           // An empty argument, or one holding a space or tab, is enclosed in quotes. The URL is
           // enclosed too, while "C:\dir\" with its colon is not.
           Case{"plain", "plain"},
           Case{"", "\"\""},
           Case{"has space", "\"has space\""},
           Case{"tab\there", "\"tab\there\""},
           Case{"lorivex://open/board", "\"lorivex://open/board\""},
           Case{"say\"hi\"", "say\\\"hi\\\""},
           Case{"a\\\\\"b", "a\\\\\\\\\\\"b"},          // 2 backslashes + quote -> 5 + quote
           Case{"C:\\dir\\", "C:\\dir\\"},              // not enclosed: trailing run kept
           Case{"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // enclosed: trailing run doubled
           Case{"path\\to\\file", "path\\to\\file"},
       }) {
    EXPECT_EQ(nsis_escape_argument(c.arg), c.escaped) << c.arg;
  }
}

TEST(InstallerArguments, MsiQuoting) {
  struct Case {
    const char* arg;
    const char* escaped;
  };
  for (const auto& c : {
           // Doubled quotes ("") act as the enclosing marks and an inner quote becomes four, so an
           // empty argument is written as four quotes.
           Case{"", "\"\"\"\""},
           Case{"plain", "plain"},
           Case{"lorivex://x", "lorivex://x"},
           Case{"has space", "\"\"has space\"\""},
           Case{"say\"hi", "\"\"say\"\"\"\"hi\"\""},
           Case{"--name=a b", "--name=\"\"a b\"\""},
           Case{"-k=\"v\"", "-k=\"\"\"\"\"\"v\"\"\"\"\"\""},
           Case{"x=a b", "\"\"x=a b\"\""},
       }) {
    EXPECT_EQ(msi_escape_argument(c.arg), c.escaped) << c.arg;
  }
}

TEST(InstallerArguments, CommandLinesPerKindAndMode) {
  const fs::path exe = "C:\\Temp\\Lorivex-0.4.0-installer.exe";
  const fs::path msi = "C:\\Temp\\Lorivex-0.4.0-installer.msi";
  const fs::path msiexec = "C:\\Windows\\System32\\msiexec.exe";
  const std::vector<std::string> deep_link = {"lorivex://open/1"};
  const std::vector<std::string> extra = {"/D=C:\\Apps"};
  struct Case {
    InstallerKind kind;
    InstallMode mode;
    std::vector<std::string> installer_args, start_args;
    bool restart;
    std::string text;
  };
  const Case cases[] = {
      {InstallerKind::kNsis, InstallMode::kPassive, {}, {}, true, "/P /UPDATE /R /ARGS"},
      {InstallerKind::kNsis,
       InstallMode::kPassive,
       {},
       deep_link,
       true,
       "/P /UPDATE /R /ARGS \"lorivex://open/1\""},
      {InstallerKind::kNsis,
       InstallMode::kQuiet,
       extra,
       {},
       true,
       "/S /UPDATE /R /ARGS /D=C:\\Apps"},
      {InstallerKind::kNsis, InstallMode::kBasicUi, {}, {"a"}, true, "/UPDATE /ARGS a"},
      {InstallerKind::kNsis, InstallMode::kPassive, extra, {"a"}, false, "/P /UPDATE /D=C:\\Apps"},
      {InstallerKind::kMsi,
       InstallMode::kPassive,
       {},
       {"a b", "c"},
       true,
       "/i \"C:\\Temp\\Lorivex-0.4.0-installer.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
       "LAUNCHAPPARGS=\"\"\"a b\"\" c\""},
      {InstallerKind::kMsi,
       InstallMode::kBasicUi,
       {"REINSTALL=ALL"},
       {},
       true,
       "/i \"C:\\Temp\\Lorivex-0.4.0-installer.msi\" /qb+ /promptrestart REINSTALL=ALL "
       "AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
      {InstallerKind::kMsi,
       InstallMode::kQuiet,
       {},
       {},
       false,
       "/i \"C:\\Temp\\Lorivex-0.4.0-installer.msi\" /quiet /promptrestart"},
  };
  for (const auto& c : cases) {
    auto command = installer_command(c.kind, c.kind == InstallerKind::kMsi ? msi : exe, msiexec,
                                     c.mode, c.installer_args, c.start_args, c.restart);
    EXPECT_EQ(command.parameter_text(), c.text);
    // An MSI is run through msiexec with the package path after /i, while any other kind runs the
    // installer file itself.
    EXPECT_EQ(command.file, c.kind == InstallerKind::kMsi ? msiexec : exe);
  }
}

// The launcher hooks record each step in steps_ instead of starting a process or ending this one,
// so tests can check the order. launch_fails_ turns the launch into an error.
class InstallFlow : public ::testing::Test {
 protected:
  InstallFlow() {
    handle_.version = "0.4.0";
    handle_.program_name = "Lorivex";
    // The first start argument is the program's own path. The expected command lines carry only
    // the URL, so install_update drops that first element.
    handle_.start_args = {"C:\\Program Files\\Lorivex\\Lorivex.exe", "lorivex://open/7"};
    launcher_.msiexec_path = [] { return fs::path("msiexec.exe"); };
    launcher_.before_exit = [this] { steps_.push_back("before_exit"); };
    launcher_.launch = [this](const InstallerCommand& command) -> util::Status {
      steps_.push_back("launch " + command.file.filename().string() + " " +
                       command.parameter_text());
      if (launch_fails_) return util::make_error("the specified DLL was not found");
      return {};
    };
    launcher_.exit_process = [this] { steps_.push_back("exit"); };
    options_.temp_dir = temp_.path();
  }
  ScratchFolder temp_;
  UpdateHandle handle_;
  InstallerLauncher launcher_;
  InstallOptions options_;
  std::vector<std::string> steps_;
  bool launch_fails_ = false;
};

TEST_F(InstallFlow, WritesTheInstallerThenLaunchesAndExits) {
  // Raw bytes starting with "MZ" are written as an NSIS installer named after the program and
  // version.
  auto status = install_update(handle_, bytes_of("MZ\x90 installer"), options_, launcher_);
  ASSERT_TRUE(status) << status.error_message();
  // The clean-up (which releases the instance lock) only once the installer runs.
  EXPECT_EQ(steps_,
            (std::vector<std::string>{
                "launch Lorivex-0.4.0-installer.exe /P /UPDATE /R /ARGS \"lorivex://open/7\"",
                "before_exit", "exit"}));
  auto folders = listing(temp_.path());
  ASSERT_EQ(folders.size(), 2u);  // the folder and its installer
  auto installer = temp_.path() / folders[0];
  // The order of the recursive listing is unspecified, so either the folder or the file may come
  // first. A folder gets the installer name appended, while a file path is used as it is.
  if (fs::is_directory(installer)) installer /= "Lorivex-0.4.0-installer.exe";
  EXPECT_EQ(read_file(installer), "MZ\x90 installer");
}

TEST_F(InstallFlow, StartsTheInstallerFoundInAZip) {
  ScratchFolder fixtures;
  // For a ZIP, the launched file keeps the name of its archive entry.
  auto zip = make_zip(fixtures.path(), {"notes.txt=x", "Lorivex_0.4.0_x64-setup.exe=MZ"});
  auto status = install_update(handle_, zip, options_, launcher_);
  ASSERT_TRUE(status) << status.error_message();
  ASSERT_EQ(steps_.size(), 3u);
  EXPECT_EQ(steps_[0],
            "launch Lorivex_0.4.0_x64-setup.exe /P /UPDATE /R /ARGS \"lorivex://open/7\"");
}

TEST_F(InstallFlow, LaunchFailureKeepsTheProgramRunningWithoutCleanUp) {
  launch_fails_ = true;
  // These eight bytes are the MSI header, so the launch goes through msiexec.
  const auto package = bytes_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // A second attempt after a failed launch still reaches the launch step, so the first failure
  // leaves nothing that blocks a retry.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto status = install_update(handle_, package, options_, launcher_);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error_message(), "the specified DLL was not found");
  }
  // Neither the clean-up nor the end of the process: only the two starts.
  ASSERT_EQ(steps_.size(), 2u);
  for (const auto& step : steps_) EXPECT_TRUE(step.starts_with("launch msiexec.exe /i \"")) << step;
}

TEST_F(InstallFlow, RefusesUnknownBytesBeforeWritingAnything) {
  auto status = install_update(handle_, bytes_of("#!/bin/sh"), options_, launcher_);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error_message(), "invalid updater binary format");
  EXPECT_TRUE(steps_.empty());
  // The bytes are refused before the update folder is created.
  EXPECT_TRUE(listing(temp_.path()).empty());
}

}  // namespace
