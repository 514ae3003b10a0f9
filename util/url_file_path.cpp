// File URLs as filesystem paths, for the paths that native dialogs give back.

#include "util/percent_encoding.hpp"
#include "util/url.hpp"
#include "util/utf8.hpp"

namespace util {
namespace {

constexpr const char* kNotAPath = "URL is not a valid path";

// A decoded segment must stay one name: an encoded separator or NUL would
// otherwise change which file the path names.
bool is_plain_name(std::string_view segment) {
  for (char c : segment) {
    if (c == '\0' || c == '/') return false;
#ifdef _WIN32
    if (c == '\\') return false;
#endif
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> url_to_file_path(const Url& url) {
  if (url.scheme() != "file" || url.has_opaque_path()) return make_error(kNotAPath);
  const std::string host = url.host().value_or("");
  std::vector<std::string> names;
  for (const auto& segment : url.path_segments()) {
    names.push_back(percent_decode(segment));
    if (!is_plain_name(names.back())) return make_error(kNotAPath);
  }
#ifdef _WIN32
  // file:///C:/dir/name -> C:\dir\name; file://server/share/x -> \\server\share\x
  std::string text;
  size_t first = 0;
  if (!host.empty()) {
    text = "\\\\" + host;
  } else if (!names.empty() && names[0].size() == 2 &&
             ((names[0][0] | 0x20) >= 'a' && (names[0][0] | 0x20) <= 'z') &&
             (names[0][1] == ':' || names[0][1] == '|')) {
    text = std::string{names[0][0], ':'};
    first = 1;
  } else {
    return make_error(kNotAPath);
  }
  for (size_t i = first; i < names.size(); ++i) text += "\\" + names[i];
  if (first == 1 && names.size() == 1) text += "\\";
  const std::u16string wide = utf8_to_utf16(text);
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
#else
  if (!host.empty()) return make_error(kNotAPath);  // no remote hosts in a local path
  std::string text;
  for (const auto& name : names) text.append("/").append(name);
  if (text.empty()) text.push_back('/');
  return std::filesystem::path(text);
#endif
}

Result<std::filesystem::path> url_to_file_path(std::string_view url_text) {
  auto url = Url::parse(url_text);
  if (!url) return make_error(kNotAPath);
  return url_to_file_path(*url);
}

}  // namespace util
