/*
 * Serves the opener's page commands. open_url reads its arguments, checks the URL against the
 * opener scope taken from the manifest grants, and only then passes it to the default handler.
 * reveal_item_in_dir opens, through the same handler, the folder that holds an existing absolute
 * path, written as a file URL. Both answer through answer, which resolves null on success and
 * otherwise rejects with the status message.
 */
#include "shell/plugins/opener/opener_plugin.hpp"

#include <filesystem>

#include "platform/opener.hpp"
#include "shell/app.hpp"
#include "shell/page_scripts.hpp"
#include "shell/plugins/opener/opener_args.hpp"
#include "shell/plugins/opener/opener_scope.hpp"

namespace hostkit {

namespace {

// With no opener entry in the grants the scope is empty, so every URL is refused.
manifest::Scope opener_scope(const AppHandle& app) {
  const auto& scopes = app.manifest().permissions.grants.plugin_scopes;
  auto it = scopes.find("opener");
  return it == scopes.end() ? manifest::Scope{} : it->second;
}

void answer(InvokeRequest& request, const util::Status& status) {
  if (status) {
    request.responder.resolve(nullptr);
  } else {
    request.responder.reject(status.error_message());
  }
}

std::string file_url(const std::filesystem::path& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

util::Status reveal(const InvokeRequest& request) {
  auto target = hostkit::read_reveal_args(request.body);
  if (!target) return std::move(target).error();
  std::error_code error;
  const std::filesystem::path item(*target);
  // Relative paths are refused. The error_code form keeps exists from throwing, and a failed check
  // counts as missing.
  if (!item.is_absolute() || !std::filesystem::exists(item, error))
    return util::make_error("path does not exist: " + *target);
  return platform::open_with_default_handler(file_url(item.parent_path()));
}

}  // namespace

std::vector<std::string> OpenerPlugin::page_scripts() const { return {opener_click_script()}; }

bool OpenerPlugin::handle_command(AppHandle& app, const std::string& command,
                                  InvokeRequest& request) {
  if (command == "open_url") {
    auto url = hostkit::read_open_url_args(request.body);
    // Bad arguments reject before the scope is consulted; the comma expression still returns true.
    if (!url) return request.responder.reject(url.error_message()), true;
    answer(request, hostkit::open_url_in_scope(opener_scope(app), *url,
                                               platform::open_with_default_handler));
    return true;
  }
  if (command == "reveal_item_in_dir") {
    answer(request, reveal(request));
    return true;
  }
  return false;
}

}  // namespace hostkit
