/*
 * Implements the path group's POSIX path arithmetic as plain string functions and maps the page's
 * commands onto them. handle_path_command first checks the command against a fixed list, and then
 * run_path_command reads the arguments. join and resolve take a list of strings, resolve_directory
 * asks the platform for a base folder, and every other command needs a path string. Whatever
 * reaches the end of run_path_command is treated as extname.
 */
#include "shell/builtin/path_commands.hpp"

#include <algorithm>

#include "platform/base_folders.hpp"
#include "platform/process.hpp"
#include "shell/builtin/builtin_args.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit {

namespace fs = std::filesystem;

std::string path_normalize(const std::string& path) {
  if (path.empty()) return ".";
  // lexically_normal collapses ".", ".." and repeated slashes but keeps a trailing slash, so
  // "a/./b/../c/" becomes "a/c/" and then "a/c". The loop stops at size 1, so "/" stays as it is.
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "." : normal;
}

// Empty parts are skipped so they add no extra slash; e.g. {"a", "", "../b"} joins to "a/../b" and
// normalizes to "b".
std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return path_normalize(joined);
}

// Walks the parts from the last one backwards, prepending each, and stops at the first absolute
// part; e.g. {"/x", "y", "/z", "w"} gives "/z/w". cwd is put in front only when no part is
// absolute.
std::string path_resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string resolved;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    if ((*it)[0] == '/') return path_normalize(resolved);
  }
  return path_normalize(resolved.empty() ? cwd : cwd + "/" + resolved);
}

// Trailing slashes are stripped first, so "a/b/" gives "a". A path with no slash gives ".", and
// one whose only slash is the leading one gives "/".
std::string path_dirname(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string path_basename(const std::string& path, const std::string& ext) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string base =
      trimmed.substr(trimmed.rfind('/') == std::string::npos ? 0 : trimmed.rfind('/') + 1);
  // The suffix is removed only when something is left, so basename("a/.txt", ".txt") stays ".txt".
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext))
    base.resize(base.size() - ext.size());
  return base;
}

util::Result<std::string> path_extname(const std::string& path) {
  const std::string base = path_basename(path);
  const size_t dot = base.rfind('.');
  // A leading dot (".bashrc") or a trailing one ("a.") counts as no extension. The answer has no
  // dot: "a/b.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
    return util::make_error("the path has no extension: " + path);
  return base.substr(dot + 1);
}

namespace {

util::Result<std::vector<std::string>> string_list(const std::string& command,
                                                   const InvokeBody& body, const char* key) {
  auto found = ArgReader(command, body).required(key);
  if (!found) return std::move(found).error();
  const nlohmann::json& value = **found;
  std::vector<std::string> list;
  if (value.is_array()) {
    for (const auto& item : value) {
      // Stopping at the first non-string leaves the list shorter than the array, and the size
      // check below turns that into an argument error.
      if (!item.is_string()) break;
      list.push_back(item.get<std::string>());
    }
    if (list.size() == value.size()) return list;
  }
  return arg_error(command, key, "expected a sequence of strings");
}

JsonResult run_path_command(BuiltinContext& context, const std::string& command,
                            const InvokeBody& body) {
  ArgReader args(command, body);
  if (command == "join" || command == "resolve") {
    auto parts = string_list(command, body, "paths");
    if (!parts) return std::move(parts).error();
    if (command == "join") return nlohmann::json(path_join(*parts));
    return nlohmann::json(path_resolve(*parts, platform::current_dir_utf8()));
  }
  if (command == "resolve_directory") {
    auto directory = required_u32(command, body, "directory");
    if (!directory) return std::move(directory).error();
    auto sub = args.optional_string("path");
    if (!sub) return std::move(sub).error();
    // The u32 directory number is handed to the platform as an int, together with the application
    // identifier and the process environment.
    auto base = platform::resolve_base_directory(
        static_cast<int>(*directory), context.config().identifier, platform::process_environment());
    if (!base) return std::move(base).error();
    // An absent or empty path answers the base folder itself; otherwise the two are joined and
    // normalized.
    return nlohmann::json(*sub && !(*sub)->empty() ? path_join({*base, **sub}) : *base);
  }
  if (command == "resolve_external_bin")
    return util::make_error("external binaries are not bundled with this program");

  auto path = args.required_string("path");
  if (!path) return std::move(path).error();
  if (command == "normalize") return nlohmann::json(path_normalize(*path));
  if (command == "dirname") return nlohmann::json(path_dirname(*path));
  // Only a leading slash counts as absolute, and an empty path is not absolute.
  if (command == "is_absolute") return nlohmann::json(!path->empty() && (*path)[0] == '/');
  if (command == "basename") {
    auto ext = args.optional_string("ext");
    if (!ext) return std::move(ext).error();
    return nlohmann::json(path_basename(*path, ext->value_or("")));
  }
  auto ext = path_extname(*path);  // extname
  if (!ext) return std::move(ext).error();
  return nlohmann::json(*ext);
}

}  // namespace

bool handle_path_command(BuiltinContext& context, const std::string& command,
                         InvokeRequest& request) {
  // The list is checked before any argument is read, so a command outside it returns false and is
  // never answered here.
  static const char* const kCommands[] = {
      "basename",  "dirname", "extname",           "is_absolute",         "join",
      "normalize", "resolve", "resolve_directory", "resolve_external_bin"};
  if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
    return false;
  answer(request, run_path_command(context, command, request.body));
  return true;
}

}  // namespace hostkit
