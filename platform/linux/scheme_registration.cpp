// Makes this program the user's handler of a URL scheme, the XDG way: a
// desktop entry "<identifier>-<scheme>.desktop" in the user's applications
// folder and the default for x-scheme-handler/<scheme> in mimeapps.list.
// Both are rewritten at every start, so they follow the program file.
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/home_folder.hpp"
#include "platform/process.hpp"
#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"
#include "platform/scheme_registration.hpp"
#include "util/utf8.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

util::Status ensure_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return util::make_error("cannot create " + folder.string() + ": " + error.message());
  return {};
}

// mimeapps.list is shared with every other program of the user; more than
// this is not a list of defaults.
constexpr size_t kMaxMimeappsSize = 4 * 1024 * 1024;

// An absent file reads as empty.
util::Result<std::string> read_if_present(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error) && !error) return std::string();
  return read_file_content(path, kMaxMimeappsSize);
}

}  // namespace

util::Status register_url_scheme(const std::string& scheme, const std::string& identifier) {
  using namespace linux_impl;
  if (!is_valid_scheme(scheme)) return util::make_error("invalid URL scheme: " + scheme);
  if (!is_valid_desktop_id_part(identifier)) {
    return util::make_error("the application identifier is not usable in a desktop file name");
  }
  auto exe = current_exe();
  if (!exe) return exe.error();
  const std::string exe_text = exe->string();
  if (util::utf8_repair(exe_text) != exe_text) {
    return util::make_error("the program path is not valid UTF-8");
  }

  auto data_home = xdg_base_folder("XDG_DATA_HOME", ".local/share");
  if (!data_home) return data_home.error();
  const fs::path applications = *data_home / "applications";
  if (auto made = ensure_folder(applications); !made) return made;
  const std::string desktop_id = scheme_handler_file_name(identifier, scheme);
  if (auto written = replace_file_contents(
          applications / desktop_id, scheme_handler_desktop_entry(identifier, scheme, exe_text));
      !written) {
    return written;
  }

  auto config_home = xdg_base_folder("XDG_CONFIG_HOME", ".config");
  if (!config_home) return config_home.error();
  if (auto made = ensure_folder(*config_home); !made) return made;
  // A linked mimeapps.list (kept with the user's dotfiles) is read through
  // its link and replaced behind it, so it stays a link. A missing one is no
  // error: it is created.
  const fs::path mimeapps = *config_home / "mimeapps.list";
  auto current = read_if_present(mimeapps);
  if (!current) return current.error();
  return replace_file_contents(mimeapps, with_default_scheme_handler(*current, scheme, desktop_id),
                               InPlaceWrite::kRefused);
}

}  // namespace platform
