// One instance per user: a named mutex marks the first instance, and a hidden
// top-level window of the first instance receives the second launch's command
// line as WM_COPYDATA.
#include "platform/single_instance.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace platform {
namespace {

constexpr int kFindWindowTries = 40;
constexpr DWORD kFindWindowPauseMs = 25;
constexpr UINT kSendTimeoutMs = 10000;

struct InstanceNames {
  std::wstring mutex;
  std::wstring window_class;
  std::wstring window_title;
};

InstanceNames names_for(const std::string& identifier) {
  std::wstring id = win::to_wide(identifier);
  return {id + L"-sim", id + L"-sic", id + L"-siw"};
}

// Owned by the hand-over window from WM_CREATE until WM_DESTROY.
struct HandoverWindowState {
  HandoverReceiver receiver;
};

LRESULT handle_copy_data(HWND window, LPARAM lparam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  // The full ULONG_PTR must match: an id that only matches in its low
  // 32 bits is some other sender's message.
  if (data == nullptr ||
      (data->dwData != kHandoverDataId && data->dwData != kHandoverLegacyDataId)) {
    return 1;
  }
  HandoverMessage message;
  message.data_id = static_cast<uint32_t>(data->dwData);
  if (data->lpData != nullptr && data->cbData > 0) {
    message.payload.assign(static_cast<const char*>(data->lpData), data->cbData);
  }
  auto* state = reinterpret_cast<HandoverWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state != nullptr && state->receiver) {
    // An exception must not unwind through the system's message dispatch.
    try {
      state->receiver(message);
    } catch (...) {
    }
  }
  return 1;
}

LRESULT CALLBACK handover_window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_COPYDATA:
      return handle_copy_data(window, lparam);
    case WM_DESTROY: {
      auto* state =
          reinterpret_cast<HandoverWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete state;
      return 0;
    }
    default:
      return DefWindowProcW(window, msg, wparam, lparam);
  }
}

// Must be destroyed on the thread that created it: the mutex is owned by
// that thread and the window belongs to it.
class Win32InstanceLock final : public InstanceLock {
 public:
  Win32InstanceLock(HANDLE mutex, HWND window) : mutex_(mutex), window_(window) {}
  ~Win32InstanceLock() override {
    if (mutex_ != nullptr) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
    if (window_ != nullptr) DestroyWindow(window_);
  }

 private:
  HANDLE mutex_;
  HWND window_;
};

// Failures are not reported: later launches then find no window and give up.
HWND create_handover_window(const InstanceNames& names, HandoverReceiver receiver) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  auto* state = new HandoverWindowState{std::move(receiver)};

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = 0;
  window_class.lpfnWndProc = handover_window_proc;
  window_class.cbClsExtra = 0;
  window_class.cbWndExtra = 0;
  window_class.hInstance = module;
  window_class.lpszClassName = names.window_class.c_str();
  RegisterClassExW(&window_class);

  HWND window =
      CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                      names.window_class.c_str(), names.window_title.c_str(), 0, 0, 0, 0, 0,
                      nullptr, nullptr, module, state);
  if (window == nullptr) {
    // WM_CREATE always succeeds, so a failed creation never attached the state.
    delete state;
    return nullptr;
  }
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  return window;
}

}  // namespace

InstanceDecision acquire_single_instance(const std::string& identifier, HandoverReceiver receiver,
                                         MainThreadPoster /*post*/) {
  // The receiver already runs on the thread that pumps this window's
  // messages, which is the event loop's thread: no posting needed.
  InstanceNames names = names_for(identifier);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, names.mutex.c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (mutex != nullptr) CloseHandle(mutex);
    return InstanceDecision{false, nullptr};
  }
  // Any other outcome, a failed creation included, makes this the first instance.
  HWND window = create_handover_window(names, std::move(receiver));
  return InstanceDecision{true, std::make_unique<Win32InstanceLock>(mutex, window)};
}

void hand_over_to_first_instance(const std::string& identifier, const HandoverMessage& message) {
  InstanceNames names = names_for(identifier);
  HWND window = nullptr;
  for (int attempt = 0; attempt < kFindWindowTries; ++attempt) {
    window = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
    if (window != nullptr) break;
    Sleep(kFindWindowPauseMs);
  }
  if (window == nullptr) return;

  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  if (process_id != 0) AllowSetForegroundWindow(process_id);

  COPYDATASTRUCT data{};
  data.dwData = message.data_id;
  data.cbData = static_cast<DWORD>(message.payload.size());
  data.lpData = const_cast<char*>(message.payload.data());
  // Sent, failed or timed out: the caller ends the process the same way.
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                      kSendTimeoutMs, nullptr);
}

}  // namespace platform
