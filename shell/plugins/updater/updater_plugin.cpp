/*
 * Serves the page's updater commands. setup parses the settings once and records the running
 * build's version, name and command line. check, download, download_and_install and install each
 * validate their arguments on the calling thread and reject at once on error, then run the network
 * or disk work on the blocking pool. Updates found by check and bytes kept by download are stored
 * in the calling webview's resource table and passed back by id, so install needs ids from that
 * same webview. Installing always passes the signature and version checks first.
 */
#include "shell/plugins/updater/updater_plugin.hpp"

#include <charconv>
#include <filesystem>
#include <limits>

#include "platform/process.hpp"
#include "shell/app.hpp"
#include "shell/plugins/updater/check.hpp"
#include "shell/plugins/updater/download.hpp"
#include "shell/plugins/updater/install.hpp"
#include "shell/plugins/updater/signature_check.hpp"
#include "shell/resource_table.hpp"
#include "shell/runtime.hpp"

namespace hostkit {
namespace {

using nlohmann::json;

// Holds a found update in a webview's resource table until a later command names its id.
struct UpdateResource : hostkit::Resource {
  explicit UpdateResource(UpdateHandle h) : handle(std::move(h)) {}
  UpdateHandle handle;
};

// Downloaded bytes kept by "download" for a later "install".
struct DownloadedBytes : hostkit::Resource {
  explicit DownloadedBytes(ByteBuffer b) : bytes(std::move(b)) {}
  ByteBuffer bytes;
};

const json& args_of(const hostkit::InvokeRequest& request) {
  // Function-local static so the returned reference stays valid; a body that is not JSON thus
  // reads as null, and every field as missing.
  static const json kNull;
  return request.body.is_json() ? request.body.json() : kNull;
}

util::Result<hostkit::ResourceId> read_rid(const json& args, const char* key) {
  auto it = args.find(key);
  // A non-object args value reports the key as missing, just like an absent key; otherwise
  // 4294967295 passes, while 4294967296, -1 and 1.0 fail.
  if (!args.is_object() || it == args.end())
    return util::make_error(std::string("missing field `") + key + "`");
  // Ids are 32 bits: a larger number must not wrap onto another resource.
  if (!it->is_number_integer() || it->get<int64_t>() < 0 ||
      it->get<uint64_t>() > std::numeric_limits<hostkit::ResourceId>::max())
    return util::make_error(std::string("invalid type for `") + key + "`, expected u32");
  return static_cast<hostkit::ResourceId>(it->get<uint64_t>());
}

// A page channel arrives as its id, or as the text "__CHANNEL__:<id>".
util::Result<uint32_t> read_channel(const json& args) {
  auto it = args.find("onEvent");
  if (it == args.end()) return util::make_error("missing field `onEvent`");
  // A number must be unsigned; a negative one falls through to the error.
  if (it->is_number_unsigned()) return it->get<uint32_t>();
  if (it->is_string()) {
    std::string_view text = it->get_ref<const std::string&>();
    constexpr std::string_view kPrefix = "__CHANNEL__:";
    if (text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
    uint32_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The rest must be all digits within u32, so "__CHANNEL__:7" and "7" both give 7, while
    // "__CHANNEL__:" and "7x" fail.
    if (ec == std::errc() && end == text.data() + text.size()) return id;
  }
  return util::make_error("invalid type for `onEvent`, expected a channel");
}

util::Result<DownloadArgs> read_download_args(const json& args) {
  DownloadArgs out;
  auto check_args = parse_check_args(args);  // same header and time-out rules
  if (!check_args) return std::move(check_args).error();
  // Headers are copied only when the caller sent them, leaving DownloadArgs' default otherwise;
  // the time-out is always taken.
  if (args.contains("headers") && !args["headers"].is_null()) out.headers = check_args->headers;
  out.timeout = check_args->timeout;
  return out;
}

util::Status verify_and_install(const hostkit::AppHandle& app, const UpdaterSettings& settings,
                                const UpdateHandle& handle, std::span<const uint8_t> bytes,
                                bool restart) {
  // The signature, and the version it names, are checked against the announced version before any
  // installer is written or launched.
  auto verified = check_update_signature(settings.pubkey, handle.signature, bytes, handle.version,
                                         settings.require_signed_version);
  if (!verified) return verified;
  InstallerLauncher launcher = platform_installer_launcher();
  launcher.before_exit = [app] { app.cleanup_before_exit(); };
  InstallOptions options;
  options.temp_dir = std::filesystem::temp_directory_path();
  options.restart_after_install = restart;
  return install_update(handle, bytes, options, launcher);
}

// Answers the page with what a blocking step gave: its value or its error.
std::function<void(util::Result<util::Result<json>>)> answer_with(
    hostkit::InvokeResponder responder) {
  // There are two layers of failure: the outer Result from the spawned task and the inner one the
  // step returned. Either error rejects; otherwise the JSON value resolves.
  return [responder = std::move(responder)](util::Result<util::Result<json>> outcome) {
    if (!outcome) return responder.reject(outcome.error_message());
    if (!*outcome) return responder.reject(outcome->error_message());
    responder.resolve(std::move(**outcome));
  };
}

}  // namespace

util::Status UpdaterPlugin::setup(hostkit::AppHandle& app, const json& settings) {
  // Null settings are parsed as an empty object rather than rejected.
  auto parsed = parse_updater_settings(settings.is_null() ? json::object() : settings);
  if (!parsed) return std::move(parsed).error();
  parsed->test_only_extra_ca_file = extra_ca_file_;
  // Stored as shared const pointers, so each blocking task captures its own copy of the pointer
  // and keeps it even if setup later replaces it.
  settings_ = std::make_shared<const UpdaterSettings>(std::move(*parsed));

  UpdaterEnvironment env;
  const auto& package = app.manifest().package_info;
  env.current_version = package.version.to_string();
  env.program_name = package.name;
  env.start_args = platform::command_line_args();
  environment_ = std::make_shared<const UpdaterEnvironment>(std::move(env));
  return {};
}

bool UpdaterPlugin::handle_command(hostkit::AppHandle& app, const std::string& command,
                                   hostkit::InvokeRequest& request) {
  if (command == "check") {
    check(app, request);
  } else if (command == "download") {
    download(app, request, AfterDownload::kKeep);
  } else if (command == "download_and_install") {
    download(app, request, AfterDownload::kInstall);
  } else if (command == "install") {
    install(app, request);
  } else {
    // Unknown commands return false; the four known ones return true whether or not they succeed,
    // since their failures go to the responder.
    return false;
  }
  return true;
}

void UpdaterPlugin::check(hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  auto args = parse_check_args(args_of(request));
  if (!args) return request.responder.reject(args.error_message());
  // The request waits on the network: the blocking pool, not a worker.
  app.runtime().spawn_blocking<util::Result<json>>(
      [app, settings = settings_, env = environment_, args = std::move(*args),
       label = request.webview_label]() -> util::Result<json> {
        auto result = check_for_update(*settings, *env, args);
        if (!result) return std::move(result).error();
        // No update offered: the page receives null.
        if (!*result) return json(nullptr);
        // The handle moves into the table, so the description is read back through the new id.
        auto rid = app.resources(label).add(std::make_shared<UpdateResource>(std::move(**result)));
        return update_description(app.resources(label).get_as<UpdateResource>(rid)->handle, rid);
      },
      answer_with(request.responder));
}

void UpdaterPlugin::download(hostkit::AppHandle& app, hostkit::InvokeRequest& request,
                             AfterDownload after) {
  const json& args = args_of(request);
  // Arguments are checked in the order rid, onEvent, then headers and time-out, and the first
  // failure is the one reported.
  auto rid = read_rid(args, "rid");
  if (!rid) return request.responder.reject(rid.error_message());
  auto channel = read_channel(args);
  if (!channel) return request.responder.reject(channel.error_message());
  auto download_args = read_download_args(args);
  if (!download_args) return request.responder.reject(download_args.error_message());
  std::optional<bool> restart;
  // restartAfterInstall is used only when it is a boolean; any other type is ignored, leaving the
  // handle's own setting.
  if (auto it = args.find("restartAfterInstall"); it != args.end() && it->is_boolean())
    restart = it->get<bool>();

  // The id must belong to the calling webview's table.
  auto update = app.resources(request.webview_label).get_as<UpdateResource>(*rid);
  if (!update)
    return request.responder.reject("resource id " + std::to_string(*rid) + " is invalid");

  // The download (and the installer file written after it) waits on the
  // network and the disk: the blocking pool, not a worker.
  app.runtime().spawn_blocking<util::Result<json>>(
      [app, settings = settings_, update, channel = *channel,
       download_args = std::move(*download_args), restart, after,
       label = request.webview_label]() -> util::Result<json> {
        auto bytes =
            download_update(update->handle, download_args, *settings,
                            [&](const json& event) { app.send_to_channel(label, channel, event); });
        if (!bytes) return std::move(bytes).error();
        if (after == AfterDownload::kKeep) {
          // Keeps the bytes unverified; they are checked only when "install" names them.
          return json(
              app.resources(label).add(std::make_shared<DownloadedBytes>(std::move(*bytes))));
        }
        auto status = verify_and_install(app, *settings, update->handle, bytes->bytes(),
                                         restart.value_or(update->handle.restart_after_install));
        if (!status) return status.error();
        return json(nullptr);  // reached only where the launch does not end the process
      },
      answer_with(request.responder));
}

void UpdaterPlugin::install(hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  const json& args = args_of(request);
  auto update_rid = read_rid(args, "updateRid");
  if (!update_rid) return request.responder.reject(update_rid.error_message());
  auto bytes_rid = read_rid(args, "bytesRid");
  if (!bytes_rid) return request.responder.reject(bytes_rid.error_message());
  std::optional<bool> restart;
  if (auto it = args.find("restartAfterInstall"); it != args.end() && it->is_boolean())
    restart = it->get<bool>();

  auto& table = app.resources(request.webview_label);
  // Both ids are looked up in the same webview's table, the update first.
  auto update = table.get_as<UpdateResource>(*update_rid);
  if (!update)
    return request.responder.reject("resource id " + std::to_string(*update_rid) + " is invalid");
  auto bytes = table.get_as<DownloadedBytes>(*bytes_rid);
  if (!bytes)
    return request.responder.reject("resource id " + std::to_string(*bytes_rid) + " is invalid");

  // Writes the installer file: the blocking pool.
  app.runtime().spawn_blocking<util::Result<json>>(
      [app, settings = settings_, update, bytes, restart]() -> util::Result<json> {
        // Verification runs here on the stored bytes, since "download" kept them unchecked.
        auto status = verify_and_install(app, *settings, update->handle, bytes->bytes.bytes(),
                                         restart.value_or(update->handle.restart_after_install));
        if (!status) return status.error();
        return json(nullptr);
      },
      answer_with(request.responder));
}

}  // namespace hostkit
