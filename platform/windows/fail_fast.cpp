// Immediate termination with the fail-fast status.
#include <windows.h>

#include "platform/process.hpp"

namespace platform {
namespace {
constexpr UINT kFailFastStatus = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
}

void fail_fast(const std::string& message) {
  // Straight to the handle: no C runtime buffer that would need flushing.
  HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
    std::string line = message + "\n";
    DWORD written = 0;
    WriteFile(error_output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  // TerminateProcess ends every thread at once, without unwinding, exit
  // handlers or DLL detach notifications, and carries the status reliably on
  // Windows and under Wine alike.
  TerminateProcess(GetCurrentProcess(), kFailFastStatus);
  ExitProcess(kFailFastStatus);
}

}  // namespace platform
