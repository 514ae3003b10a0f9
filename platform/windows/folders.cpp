// Per-user folders from the system's known folders.
#include "platform/folders.hpp"

#include <windows.h>

#include <shlobj.h>

#include "platform/windows/system_message.hpp"
#include "platform/windows/wide_text.hpp"

namespace platform {

util::Result<std::filesystem::path> config_dir(const std::string& identifier) {
  PWSTR roaming = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
  if (FAILED(result)) {
    // The buffer is freed on failure too, because SHGetKnownFolderPath may allocate it even then.
    CoTaskMemFree(roaming);
    return util::make_error(win::os_error_text(static_cast<uint32_t>(result)));
  }
  std::filesystem::path folder(roaming);
  CoTaskMemFree(roaming);
  // The identifier names a subfolder of the roaming application data folder, which is not created
  // here.
  return folder / win::to_wide(identifier);
}

}  // namespace platform
