// The "save as" filter matches its extension literally, as GTK's own file
// filter reads the pattern.

#include "backends/gtk/file_filter_pattern.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

using gtk::extension_glob_pattern;

// A real GTK filter holding only this pattern decides whether a file is listed by its display name
// alone. g_object_ref_sink takes the floating reference, so the single unref frees it.
bool gtk_filter_lists(const std::string& pattern, const std::string& file_name) {
  GtkFileFilter* filter = GTK_FILE_FILTER(g_object_ref_sink(gtk_file_filter_new()));
  gtk_file_filter_add_pattern(filter, pattern.c_str());
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = file_name.c_str();
  const bool listed = gtk_file_filter_filter(filter, &info);
  g_object_unref(filter);
  return listed;
}

TEST(FileFilterPattern, GlobCharactersOfTheExtensionAreTakenLiterally) {
  const struct {
    const char* extension;
    const char* pattern;
    const char* near_miss;  // what the unescaped pattern would also list
  } cases[] = {
      {"csv", "*.csv", "a.tsv"},
      {"c[1]", "*.c\\[1\\]", "a.c1"},
      {"[ab]", "*.\\[ab\\]", "a.a"},
      {"b]", "*.b\\]", "a.b"},
      {"*", "*.\\*", "a.png"},
      {"p?g", "*.p\\?g", "a.png"},
      {"x\\y", "*.x\\\\y", "a.xy"},
      {"\xE5\x88\x86", "*.\xE5\x88\x86", "a.b"},
      {"", "*.", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string pattern = extension_glob_pattern(c.extension);
    EXPECT_EQ(pattern, c.pattern);
    // The file must be listed and the near miss must not be; the second check shows the glob
    // characters were escaped. With an empty extension, "*." lists "shot 1." but not "a".
    EXPECT_TRUE(gtk_filter_lists(pattern, std::string("shot 1.") + c.extension));
    EXPECT_FALSE(gtk_filter_lists(pattern, c.near_miss));
  }
}

}  // namespace
