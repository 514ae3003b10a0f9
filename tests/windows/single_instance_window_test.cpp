// The first instance's hand-over window, driven in-process with raw
// WM_COPYDATA messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/single_instance.hpp"

namespace {

// Shared so a test can watch use_count to see when the window state drops the callback.
struct Received {
  std::vector<platform::HandoverMessage> messages;
};

std::string unique_identifier(const char* tag) {
  return std::string("com.lorivex.test.") + tag + "." + std::to_string(GetCurrentProcessId());
}

class HandoverWindow : public ::testing::Test {
 protected:
  // Becomes the first instance with a callback that appends every delivered message, then looks up
  // the window by its derived class and title.
  void SetUp() override {
    received_ = std::make_shared<Received>();
    // The lambda keeps this copy, making the window state the second owner.
    auto sink = received_;
    decision_ = platform::acquire_single_instance(
        identifier_, [sink](const platform::HandoverMessage& m) { sink->messages.push_back(m); },
        {});
    ASSERT_TRUE(decision_.first);
    ASSERT_NE(decision_.lock, nullptr);
    window_ = FindWindowW(class_name_.c_str(), title_.c_str());
    ASSERT_NE(window_, nullptr);
  }

  // SendMessageW returns only after the window procedure has handled the message, so the callback
  // has already run. The const_cast is needed because COPYDATASTRUCT's data field is a non-const
  // pointer.
  LRESULT send(ULONG_PTR id, const void* data, DWORD size) {
    COPYDATASTRUCT cds{id, size, const_cast<void*>(data)};
    return SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }

  std::string identifier_ = unique_identifier("window");
  // identifier_ is declared first, so it is built before these. Widening each char is exact
  // because the identifier is ASCII.
  std::wstring class_name_ = std::wstring(identifier_.begin(), identifier_.end()) + L"-sic";
  std::wstring title_ = std::wstring(identifier_.begin(), identifier_.end()) + L"-siw";
  std::shared_ptr<Received> received_;
  platform::InstanceDecision decision_;
  HWND window_ = nullptr;
};

TEST_F(HandoverWindow, IsATopLevelPopupOfABareClass) {
  LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(style & (WS_CHILD | WS_CAPTION | WS_THICKFRAME), 0);
  LONG_PTR ex_style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  const LONG_PTR wanted = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  EXPECT_EQ(ex_style & wanted, wanted);
  // Top level (FindWindowW only searches those), not message-only.
  EXPECT_EQ(GetAncestor(window_, GA_PARENT), GetDesktopWindow());

  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), class_name_.c_str(), &info));
  EXPECT_EQ(info.style, 0u);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hCursor, nullptr);
  EXPECT_EQ(info.hbrBackground, nullptr);
  EXPECT_EQ(info.lpszMenuName, nullptr);
}

// Every message must return 1. Only id 1543, or 1542 in the older form, reaches the callback with
// its bytes unchanged. The 64-bit case shows the whole ULONG_PTR is compared, not its low 32 bits.
TEST_F(HandoverWindow, AnswersOneAndPassesOnlyHandOverIds) {
  // sizeof − 1 drops the array's terminator but keeps the inner NUL, so the payload ends with
  // "after nul".
  const char legacy[] = "C:\\work|lorivex://a|b\0after nul";
  const std::string current = std::string("C:\\dir") + '\0' + "prog.exe" + '\0' + "a|b";
  const struct {
    const char* why;
    ULONG_PTR id;
    const void* data;
    DWORD size;
    bool delivered;
    std::string payload;
  } cases[] = {
      {"current form", 1543, current.data(), DWORD(current.size()), true, current},
      {"older form keeps its bytes", 1542, legacy, DWORD(sizeof(legacy) - 1), true,
       std::string(legacy, sizeof(legacy) - 1)},
      {"no data", 1543, nullptr, 0, true, ""},
      {"null pointer with a length", 1543, nullptr, 5, true, ""},
      {"other id", 7, current.data(), DWORD(current.size()), false, ""},
      {"id matching only in the low 32 bits", (ULONG_PTR(1) << 32) | 1543, current.data(),
       DWORD(current.size()), false, ""},
  };
  for (const auto& c : cases) {
    received_->messages.clear();
    EXPECT_EQ(send(c.id, c.data, c.size), 1) << c.why;
    if (!c.delivered) {
      EXPECT_TRUE(received_->messages.empty()) << c.why;
      continue;
    }
    ASSERT_EQ(received_->messages.size(), 1u) << c.why;
    // data_id is 32 bits, so the expected id is cast down.
    EXPECT_EQ(received_->messages[0].data_id, uint32_t(c.id)) << c.why;
    EXPECT_EQ(received_->messages[0].payload, c.payload) << c.why;
  }

  // The older form decodes up to its first NUL.
  platform::HandedOverCommandLine decoded;
  received_->messages.clear();
  send(1542, legacy, DWORD(sizeof(legacy) - 1));
  ASSERT_TRUE(platform::decode_handover_message(received_->messages.at(0), decoded));
  EXPECT_EQ(decoded.working_directory, "C:\\work");
  // The '|' separates the directory from each argument.
  EXPECT_EQ(decoded.args, (std::vector<std::string>{"lorivex://a", "b"}));
}

// The fixture still holds the lock in this process, so acquiring again reports not-first and
// returns no lock.
TEST_F(HandoverWindow, ASecondAcquireInTheSameSessionIsNotFirst) {
  auto again = platform::acquire_single_instance(identifier_, {}, {});
  EXPECT_FALSE(again.first);
  EXPECT_EQ(again.lock, nullptr);
}

TEST_F(HandoverWindow, ReleasingTheLockFreesMutexWindowAndState) {
  // The two owners are the fixture and the callback's copy.
  EXPECT_EQ(received_.use_count(), 2);  // the window state holds the receiver
  // Resetting the lock must destroy the window and its state.
  decision_.lock.reset();
  EXPECT_EQ(FindWindowW(class_name_.c_str(), title_.c_str()), nullptr);
  EXPECT_EQ(received_.use_count(), 1) << "destroying the window frees its state";

  std::wstring mutex_name = std::wstring(identifier_.begin(), identifier_.end()) + L"-sim";
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  DWORD error = GetLastError();
  ASSERT_NE(mutex, nullptr);
  // ERROR_ALREADY_EXISTS would mean some handle still kept the mutex alive.
  EXPECT_NE(error, DWORD(ERROR_ALREADY_EXISTS));
  // The mutex is released and closed so the next acquire can create it fresh.
  ReleaseMutex(mutex);
  CloseHandle(mutex);

  // And the next launch becomes a first instance again.
  auto next = platform::acquire_single_instance(identifier_, {}, {});
  EXPECT_TRUE(next.first);
}

}  // namespace
