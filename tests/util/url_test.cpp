/*
 * Unit tests for Url parsing: scheme and host normalisation, opaque paths, dot-segment removal,
 * the difference between an empty and an absent part, repair of invalid UTF-8, and the strict
 * conversion of file URLs to local paths.
 */
#include "util/url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Url, DeepLinkSchemeIsLowerCasedAndPathStaysOpaque) {
  // A non-special scheme is lower-cased, but its opaque path keeps its case, so "Open" stays as
  // written.
  const auto url = util::Url::parse("LORIVEX:Open?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "lorivex");
  EXPECT_TRUE(url->has_opaque_path());
  EXPECT_EQ(url->path(), "Open");
  EXPECT_FALSE(url->host().has_value());
  EXPECT_EQ(url->query(), "x=1");
  EXPECT_EQ(url->fragment(), "top");
  EXPECT_EQ(url->href(), "lorivex:Open?x=1#top");
}

TEST(Url, ComponentsOfASpecialUrl) {
  // The upper-case scheme is lowered, the non-ASCII host becomes its IDNA ASCII form, and "a/.."
  // is removed so that only "b" is left as a path segment.
  const auto url = util::Url::parse(
      "HTTPS://u:p@B\xC3\x9C"
      "CHER.de:8443/a/../b?q#");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->username(), "u");
  EXPECT_EQ(url->password(), "p");
  EXPECT_EQ(url->host(), "xn--bcher-kva.de");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path_segments(), std::vector<std::string>{"b"});
  EXPECT_EQ(url->query(), "q");
  EXPECT_EQ(url->fragment(), "");  // present but empty, unlike absent
  EXPECT_EQ(url->href(), "https://u:p@xn--bcher-kva.de:8443/b?q#");
}

TEST(Url, InvalidUtf8IsReadWithReplacementCharacters) {
  const auto url = util::Url::parse(
      "lorivex:a\xFF"
      "b");
  ASSERT_TRUE(url);
  // The invalid byte is read as the replacement character, which is then written as its three
  // percent-encoded UTF-8 bytes.
  EXPECT_EQ(url->href(), "lorivex:a%EF%BF%BDb");
}

TEST(Url, FileUrlsBecomePaths) {
  struct Case {
    const char* url;
    const char* path;  // null: not a path
  } cases[] = {
      {"file:///tmp/a%20b/%E5%88%86.csv", "/tmp/a b/\xE5\x88\x86.csv"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file:///", "/"},
      {"FILE:///tmp/../etc/x", "/etc/x"},
      {"file:///tmp/a%2Fb", nullptr},  // an encoded separator would change the file named
      {"file:///tmp/a%00b", nullptr},
      {"file://server/share/x", nullptr},
      {"https://example.com/x", nullptr},
      {"lorivex:Open", nullptr},
      {"not a url", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // localhost counts as no host, and ".." is resolved by the URL parser before the path is
    // formed. Encoded separators or NUL, other hosts, other schemes and unparsable text all yield
    // the same error message.
    const auto path = util::url_to_file_path(c.url);
    if (c.path == nullptr) {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error_message(), "URL is not a valid path");
    } else {
      ASSERT_TRUE(path) << path.error_message();
      EXPECT_EQ(path->string(), c.path);
    }
  }
}

}  // namespace
