// Opening an address or file with the system's default handler.
#include "platform/opener.hpp"

#include <windows.h>

#include "platform/windows/shell_execute.hpp"
#include "platform/windows/wide_text.hpp"

namespace platform {

util::Status open_with_default_handler(const std::string& url) {
  return win::shell_open(win::to_wide(url), L"", SW_SHOWNORMAL);
}

}  // namespace platform
