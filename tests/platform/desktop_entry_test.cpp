// Texts of the desktop entry and of mimeapps.list.
#include "platform/linux/desktop_entry.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include "tests/platform/child_process.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

using namespace platform::linux_impl;

// Each path is wrapped in double quotes, and `"`, `$` and backquote get a backslash. The key-file
// layer then doubles every backslash: a path backslash becomes four, and `"` becomes `\\"`. A `%`
// is doubled, and a newline or tab is written as `\n` or `\t`.
TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  const struct {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/opt/lorivex/lorivex", R"("/opt/lorivex/lorivex")"},
      {"/home/a b/lorivex", R"("/home/a b/lorivex")"},
      {R"(/x/"q"/$HOME/`cmd`)", R"("/x/\\"q\\"/\\$HOME/\\`cmd\\`")"},
      {R"(/x\y)", R"("/x\\\\y")"},
      {"/x/100%/p", R"("/x/100%%/p")"},
      {"/x/new\nline\ttab", R"("/x/new\nline\ttab")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_exec_argument(c.path), c.exec) << c.path;
}

TEST(DesktopEntry, GioStartsTheProgramAtItsExactPathWithTheUrl) {
  // The desktop's own launcher is the judge of the quoting: each program
  // records the path it was started as and its argument.
  test_files::ScratchFolder folder;
  const auto out = folder.path() / "launched";
  // The names include spaces, quotes, shell metacharacters, `%` and non-ASCII bytes. A "/" in a
  // name makes subdirectories.
  for (const std::string name :
       {"lorivex", "a b/it's (1)/lor$ivex", R"(a\b"c`d'e)", "\xE5\xB2\x9A\xE8\x88\x9F/#x;y&z|~<>*?",
        "100%/x%u %%", R"(%"$`\ 'q')"}) {
    SCOPED_TRACE(name);
    const std::string exe = (folder.path() / "programs" / name).string();
    std::filesystem::create_directories(std::filesystem::path(exe).parent_path());
    // The script writes to a .tmp file and then renames it, so the file wait_for_file watches
    // appears only when complete.
    test_files::write_file(exe, "#!/bin/sh\nprintf '%s\\n%s' \"$0\" \"$1\" > '" + out.string() +
                                    ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() +
                                    "'\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    const auto file = folder.path() / "entry.desktop";
    test_files::write_file(file,
                           scheme_handler_desktop_entry("com.example.lorivex", "lorivex", exe));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    ASSERT_NE(info, nullptr);
    GList* uris = g_list_append(nullptr, const_cast<char*>("lorivex:open?x=1"));
    // Removing the previous record makes the wait below see only this launch's output.
    std::filesystem::remove(out);
    EXPECT_TRUE(g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, nullptr));
    g_list_free(uris);
    g_object_unref(info);
    ASSERT_TRUE(test_support::wait_for_file(out));
    // $0 must be the exact program path and $1 the URL unchanged.
    EXPECT_EQ(test_files::read_file(out), exe + "\nlorivex:open?x=1");
  }
}

TEST(DesktopEntry, EntryNamesTheSchemeAndTheProgram) {
  // The MimeType line uses "lorivex" although the scheme is passed as "LoriVex".
  EXPECT_EQ(scheme_handler_desktop_entry("com.example.lorivex", "LoriVex", "/opt/l"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=com.example.lorivex\n"
            "Comment=URL:com.example.lorivex protocol\n"
            "Exec=\"/opt/l\" %u\n"
            "NoDisplay=true\n"
            "Terminal=false\n"
            "MimeType=x-scheme-handler/lorivex;\n");
  // A path with "%" reaches the program through the shell, as its argument.
  EXPECT_EQ(scheme_handler_desktop_entry("com.example.lorivex", "lorivex", "/opt/100%/l"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=com.example.lorivex\n"
            "Comment=URL:com.example.lorivex protocol\n"
            R"(Exec=/bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" "/opt/100%%/l" %u)"
            "\n"
            "NoDisplay=true\n"
            "Terminal=false\n"
            "MimeType=x-scheme-handler/lorivex;\n");
  // The file name is the id, a hyphen, then the scheme lowercased with "+" turned into "_":
  // "Web+Lorivex" becomes "web_lorivex".
  EXPECT_EQ(scheme_handler_file_name("com.example.lorivex", "Web+Lorivex"),
            "com.example.lorivex-web_lorivex.desktop");
}

TEST(DesktopEntry, SchemeAndIdentifierChecks) {
  // A valid scheme starts with a letter and uses only letters, digits, "+", "-" and ".".
  for (const char* good : {"lorivex", "a", "web+x", "x-y.z", "A1"})
    EXPECT_TRUE(is_valid_scheme(good));
  for (const char* bad : {"", "1x", "lor vex", "x\n[Desktop Entry]", "x/y", "x;y"}) {
    EXPECT_FALSE(is_valid_scheme(bad)) << bad;
  }
  EXPECT_TRUE(is_valid_desktop_id_part("com.example.lorivex"));
  // An id part must be non-empty, must not start with ".", and must not contain "/", spaces or
  // newlines.
  for (const char* bad : {"", ".hidden", "a/b", "a b", "a\nb"}) {
    EXPECT_FALSE(is_valid_desktop_id_part(bad)) << bad;
  }
}

// The edit touches only the scheme's key in [Default Applications]. Keys written with spaces
// around "=" count as that key, and the longer key "lorivexx" is kept. The new line always ends
// with "\n", even in a CRLF file.
TEST(MimeappsList, DefaultHandlerIsSetAndEverythingElseKept) {
  const std::string id = "com.example.lorivex-lorivex.desktop";
  const std::string line = "x-scheme-handler/lorivex=" + id + ";";
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty file", "", "[Default Applications]\n" + line + "\n"},
      {"other section only, no final newline", "[Added Associations]\ntext/plain=a.desktop;",
       "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + line + "\n"},
      {"appended at the end of the section, before blank lines and the next section",
       "# mine\n[Default Applications]\ntext/html=b.desktop;\n\n[Removed Associations]\nx=y;\n",
       "# mine\n[Default Applications]\ntext/html=b.desktop;\n" + line +
           "\n\n[Removed Associations]\nx=y;\n"},
      {"old value replaced in place, duplicates dropped, other schemes kept",
       "[Default Applications]\nx-scheme-handler/lorivex=old.desktop;\n# note\n"
       "x-scheme-handler/lorivexx=k.desktop;\nx-scheme-handler/lorivex = older.desktop\n",
       "[Default Applications]\n" + line + "\n# note\nx-scheme-handler/lorivexx=k.desktop;\n"},
      {"key in another section untouched",
       "[Added Associations]\nx-scheme-handler/lorivex=keep.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/lorivex=keep.desktop;\n[Default Applications]\n" +
           line + "\n"},
      {"section header without final newline", "[Default Applications]",
       "[Default Applications]\n" + line + "\n"},
      {"CRLF lines kept", "[Default Applications]\r\na=b;\r\n",
       "[Default Applications]\r\na=b;\r\n" + line + "\n"},
  };
  for (const auto& c : cases) {
    // Each output is fed back in to check that a second edit gives the same text.
    EXPECT_EQ(with_default_scheme_handler(c.before, "lorivex", id), c.after) << c.name;
    // Writing it again changes nothing.
    EXPECT_EQ(with_default_scheme_handler(c.after, "lorivex", id), c.after) << c.name;
  }
}

}  // namespace
