// Immediate termination with the fail-fast status.
#include <windows.h>

#include "platform/process.hpp"

namespace platform {
namespace {
constexpr UINT kFailFastStatus = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
}

void fail_fast(std::string_view message) {
  // Straight to the handle: no C runtime buffer that would need flushing.
  HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(error_output, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    WriteFile(error_output, "\n", 1, &written, nullptr);
  }
  // TerminateProcess ends every thread at once, without unwinding, exit
  // handlers or DLL detach notifications, and carries the status reliably on
  // Windows and under Wine alike.
  TerminateProcess(GetCurrentProcess(), kFailFastStatus);
  ExitProcess(kFailFastStatus);
}

}  // namespace platform
