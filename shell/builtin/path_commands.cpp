#include "shell/builtin/path_commands.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "shell/builtin/builtin_args.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit::builtin {

namespace fs = std::filesystem;

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
  };
}

std::string path_normalize(const std::string& path) {
  if (path.empty()) return ".";
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "." : normal;
}

std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return path_normalize(joined);
}

std::string path_resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string resolved;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    if ((*it)[0] == '/') return path_normalize(resolved);
  }
  return path_normalize(resolved.empty() ? cwd : cwd + "/" + resolved);
}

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
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext))
    base.resize(base.size() - ext.size());
  return base;
}

util::Result<std::string> path_extname(const std::string& path) {
  const std::string base = path_basename(path);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
    return util::make_error("the path has no extension: " + path);
  return base.substr(dot + 1);
}

namespace {

// "$HOME/Downloads" style values of user-dirs.dirs.
std::optional<std::string> user_dir(const std::string& key, const std::string& home,
                                    const std::string& config_home) {
  std::ifstream file(config_home + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=";
  while (std::getline(file, line)) {
    if (!line.starts_with(prefix)) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::string self_executable_dir() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

}  // namespace

util::Result<std::string> resolve_base_directory(int directory, const std::string& identifier,
                                                 const EnvLookup& env) {
  const auto home = env("HOME");
  if (!home) return util::make_error("unknown path: HOME is not set");
  auto xdg = [&](const char* name, const std::string& fallback) {
    auto value = env(name);
    return value && (*value)[0] == '/' ? *value : *home + fallback;
  };
  const std::string config = xdg("XDG_CONFIG_HOME", "/.config");
  const std::string data = xdg("XDG_DATA_HOME", "/.local/share");
  const std::string cache = xdg("XDG_CACHE_HOME", "/.cache");
  auto from_user_dirs = [&](const char* key) -> util::Result<std::string> {
    if (auto dir = user_dir(key, *home, config)) return *dir;
    return util::make_error(std::string("unknown path: ") + key + " is not configured");
  };

  switch (static_cast<BaseDirectory>(directory)) {
    case BaseDirectory::Audio:
      return from_user_dirs("XDG_MUSIC_DIR");
    case BaseDirectory::Cache:
      return cache;
    case BaseDirectory::Config:
      return config;
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
      return data;
    case BaseDirectory::Document:
      return from_user_dirs("XDG_DOCUMENTS_DIR");
    case BaseDirectory::Download:
      return from_user_dirs("XDG_DOWNLOAD_DIR");
    case BaseDirectory::Picture:
      return from_user_dirs("XDG_PICTURES_DIR");
    case BaseDirectory::Public:
      return from_user_dirs("XDG_PUBLICSHARE_DIR");
    case BaseDirectory::Video:
      return from_user_dirs("XDG_VIDEOS_DIR");
    case BaseDirectory::Template:
      return from_user_dirs("XDG_TEMPLATES_DIR");
    case BaseDirectory::Desktop:
      return from_user_dirs("XDG_DESKTOP_DIR");
    case BaseDirectory::Resource: {
      const std::string dir = self_executable_dir();
      if (dir.empty()) return util::make_error("unknown path: the program's folder");
      return dir;
    }
    case BaseDirectory::Temp:
      return env("TMPDIR").value_or("/tmp");
    case BaseDirectory::AppConfig:
      return config + "/" + identifier;
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
      return data + "/" + identifier;
    case BaseDirectory::AppCache:
      return cache + "/" + identifier;
    case BaseDirectory::AppLog:
      return data + "/" + identifier + "/logs";
    case BaseDirectory::Executable:
      return xdg("XDG_BIN_HOME", "/.local/bin");
    case BaseDirectory::Font:
      return data + "/fonts";
    case BaseDirectory::Home:
      return *home;
    case BaseDirectory::Runtime: {
      if (auto runtime = env("XDG_RUNTIME_DIR")) return *runtime;
      return util::make_error("unknown path: XDG_RUNTIME_DIR is not set");
    }
  }
  return util::make_error("unknown base directory " + std::to_string(directory));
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
    std::error_code error;
    const std::string cwd = fs::current_path(error).string();
    return nlohmann::json(path_resolve(*parts, cwd));
  }
  if (command == "resolve_directory") {
    auto directory = required_u32(command, body, "directory");
    if (!directory) return std::move(directory).error();
    auto sub = args.optional_string("path");
    if (!sub) return std::move(sub).error();
    auto base = resolve_base_directory(static_cast<int>(*directory), context.config().identifier,
                                       process_environment());
    if (!base) return std::move(base).error();
    return nlohmann::json(*sub && !(*sub)->empty() ? path_join({*base, **sub}) : *base);
  }
  if (command == "resolve_external_bin")
    return util::make_error("external binaries are not bundled with this program");

  auto path = args.required_string("path");
  if (!path) return std::move(path).error();
  if (command == "normalize") return nlohmann::json(path_normalize(*path));
  if (command == "dirname") return nlohmann::json(path_dirname(*path));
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
  static const char* const kCommands[] = {
      "basename",  "dirname", "extname",           "is_absolute",         "join",
      "normalize", "resolve", "resolve_directory", "resolve_external_bin"};
  if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
    return false;
  answer(request, run_path_command(context, command, request.body));
  return true;
}

}  // namespace hostkit::builtin
