/*
 * Shows the save dialog with the suggested name and an extension filter, then turns the choice
 * into a local path. The bytes are written there while a save_writes() ticket is held. Each write
 * call goes through save_writes().
 */
#include "host/src/save_bytes_with_dialog.hpp"

#include <filesystem>

#include "host/src/file_name.hpp"
#include "host/src/save_writes.hpp"
#include "platform/replace_file.hpp"
#include "shell/dialogs.hpp"
#include "util/url.hpp"

namespace host {
namespace {

// The dialog is modal to "main" whichever window asked.
constexpr char kOwnerWindowLabel[] = "main";

hostkit::SaveDialogRequest save_dialog_request(const hostkit::AppHandle& app,
                                               const std::string& file_name) {
  hostkit::SaveDialogRequest request;
  request.suggested_name = file_name;
  // No filter: the dialog lists "All Files" itself.
  if (auto extension = file_name_extension(file_name))
    request.filters.push_back({file_filter_label(*extension), {*extension}});
  request.owner = app.get_window(kOwnerWindowLabel);
  return request;
}

util::Result<std::filesystem::path> chosen_path(const hostkit::DialogChoice& choice) {
  // A URL choice is converted to a local path. One naming no local file yields kUrlNotPathText.
  if (choice.kind == hostkit::DialogChoice::Kind::Path) return std::filesystem::path(choice.value);
  auto path = util::url_to_file_path(choice.value);
  if (!path) return util::make_error(std::string(kUrlNotPathText));
  return path;
}

}  // namespace

util::Result<bool> save_bytes_with_dialog(const hostkit::AppHandle& app, std::string file_name,
                                          hostkit::Bytes bytes) {
  const auto choice = app.dialogs().show_save_dialog(save_dialog_request(app, file_name));
  // No choice means the user cancelled, which is a success with false.
  if (!choice) return false;
  auto path = chosen_path(*choice);
  if (!path) return std::move(path).error();
  const auto ticket = save_writes().begin();
  // Without a ticket the save fails before the file is touched.
  if (!ticket) return util::make_error(std::string(kProgramEndingText));
  const platform::WriteSyscall write = [](int fd, const void* data, size_t size) {
    return save_writes().write(fd, data, size);
  };
  // The ticket stays held until return, covering the whole write.
  if (auto written =
          platform::replace_file_contents(*path, bytes, platform::InPlaceWrite::kAllowed, write);
      !written)
    return std::move(written).error();
  return true;
}

}  // namespace host
