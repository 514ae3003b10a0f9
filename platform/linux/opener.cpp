// Opening an address with the desktop's default application for its scheme.
#include <gio/gio.h>

#include "platform/opener.hpp"

namespace platform {

util::Status open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr && error->message != nullptr
                         ? error->message
                         : "no application could open the address";
  g_clear_error(&error);
  return util::make_error(std::move(text));
}

}  // namespace platform
