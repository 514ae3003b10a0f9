#include "platform/windows/shell_execute.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/windows/system_message.hpp"

namespace platform::win {
namespace {

// ShellExecuteW may hand the work to shell extensions that are COM objects,
// so the calling thread needs an apartment, a single-threaded one as its
// documentation asks. A thread that already has another apartment keeps it
// (RPC_E_CHANGED_MODE): the call works there too. Only a successful
// initialisation, S_FALSE included, is balanced.
class ShellApartment {
 public:
  ShellApartment()
      : initialised_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ShellApartment() {
    if (initialised_) CoUninitialize();
  }
  ShellApartment(const ShellApartment&) = delete;
  ShellApartment& operator=(const ShellApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace

std::string shell_execute_error_text(intptr_t result) {
  switch (result) {
    case 0:
      return "the system is out of memory or resources";
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 5:   // ERROR_ACCESS_DENIED
    case 8:   // ERROR_NOT_ENOUGH_MEMORY
    case 11:  // ERROR_BAD_FORMAT
      return os_error_text(static_cast<uint32_t>(result));
    case 26:
      return "a sharing violation occurred";
    case 27:
    case 31:
      return "no application is associated with the installer";
    case 28:
    case 29:
    case 30:
      return "the DDE transaction failed";
    case 32:
      return "the specified DLL was not found";
    default:
      return "ShellExecuteW failed with code " + std::to_string(result);
  }
}

util::Status shell_open(const std::wstring& file, const std::wstring& parameters, int show) {
  const ShellApartment apartment;
  HINSTANCE instance =
      ShellExecuteW(nullptr, L"open", file.c_str(),
                    parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
  auto result = reinterpret_cast<intptr_t>(instance);
  if (result > 32) return {};
  return util::make_error(shell_execute_error_text(result));
}

}  // namespace platform::win
