#include "platform/linux/desktop_entry.hpp"

#include <vector>

#include "util/ascii.hpp"

namespace platform::linux_impl {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

struct Line {
  std::string_view text;  // without its line break
  bool has_break = false;
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

bool is_group_header(std::string_view line) {
  const auto t = trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

}  // namespace

bool is_valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_ascii_alpha(scheme[0])) return false;
  for (char c : scheme) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool is_valid_desktop_id_part(std::string_view text) {
  if (text.empty() || text[0] == '.') return false;
  for (char c : text) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

std::string scheme_handler_file_name(std::string_view identifier, std::string_view scheme) {
  std::string name(identifier);
  name += '-';
  for (char c : util::ascii_lower(scheme)) name += (c == '+') ? '_' : c;
  return name + ".desktop";
}

std::string quote_exec_argument(std::string_view argument) {
  // Quoting rule of the Exec key.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // a lone % would start a field code
    quoted += c;
  }
  quoted += '"';
  // The string-value escapes come on top, since they are undone first.
  std::string escaped;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

namespace {

// The Exec value that starts `exe` with the address (%u).
std::string scheme_handler_exec(std::string_view exe) {
  // GIO drops an entry whose first Exec word is no program file, and it
  // checks that word before it turns "%%" back into "%". So a program path
  // holding "%" goes to the shell as an argument (never as shell text), and
  // the shell starts it with the address.
  std::string exec;
  if (exe.find('%') != std::string_view::npos) {
    exec = "/bin/sh -c " + quote_exec_argument(R"(exec "$0" "$@")") + " ";
  }
  return exec + quote_exec_argument(exe) + " %u";
}

}  // namespace

std::string scheme_handler_desktop_entry(std::string_view identifier, std::string_view scheme,
                                         std::string_view exe) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + std::string(identifier) + "\n";
  entry += "Comment=URL:" + std::string(identifier) + " protocol\n";
  entry += "Exec=" + scheme_handler_exec(exe) + "\n";
  entry += "NoDisplay=true\n";
  entry += "Terminal=false\n";
  entry += "MimeType=x-scheme-handler/" + util::ascii_lower(scheme) + ";\n";
  return entry;
}

std::string with_default_scheme_handler(std::string_view mimeapps, std::string_view scheme,
                                        std::string_view desktop_id) {
  const std::string key = "x-scheme-handler/" + util::ascii_lower(scheme);
  const std::string entry = key + "=" + std::string(desktop_id) + ";";
  const auto lines = split_lines(mimeapps);

  // Where the new line goes: over the first line of the key in any
  // [Default Applications] group (later duplicates dropped, since they would
  // win), else after the last non-empty line of the first such group.
  std::vector<bool> drop(lines.size(), false);
  long replace_at = -1;
  long insert_after = -1;
  bool in_defaults = false;
  bool seen_defaults = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto text = lines[i].text;
    if (is_group_header(text)) {
      in_defaults = trim(text) == "[Default Applications]";
      if (in_defaults && !seen_defaults) {
        seen_defaults = true;
        insert_after = long(i);
      }
      continue;
    }
    if (!in_defaults) continue;
    const auto t = trim(text);
    const auto equals = t.find('=');
    if (!t.empty() && t[0] != '#' && equals != std::string_view::npos &&
        trim(t.substr(0, equals)) == key) {
      if (replace_at < 0) {
        replace_at = long(i);
      } else {
        drop[i] = true;
      }
    }
  }
  // The end of the first [Default Applications] group: its last non-empty line.
  if (seen_defaults && replace_at < 0) {
    for (size_t i = size_t(insert_after) + 1; i < lines.size() && !is_group_header(lines[i].text);
         ++i) {
      if (!trim(lines[i].text).empty()) insert_after = long(i);
    }
  }

  std::string out;
  out.reserve(mimeapps.size() + entry.size() + 32);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (drop[i]) continue;
    if (long(i) == replace_at) {
      out += entry;
    } else {
      out += lines[i].text;
    }
    if (lines[i].has_break || long(i) == insert_after) out += '\n';
    if (replace_at < 0 && long(i) == insert_after) out += entry + "\n";
  }
  if (!seen_defaults) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    if (!out.empty()) out += '\n';
    out += "[Default Applications]\n" + entry + "\n";
  }
  return out;
}

}  // namespace platform::linux_impl
