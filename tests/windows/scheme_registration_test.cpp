// The scheme's registry entries, read back from the real (Wine) registry.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/scheme_registration.hpp"
#include "platform/windows/executable_path.hpp"

namespace {

// One registry value as read back. `bytes` is the size the registry reports, including any
// terminating NUL.
struct Value {
  DWORD type = 0;
  DWORD bytes = 0;
  std::wstring text;
  bool found = false;
};

// Reads a value under HKEY_CURRENT_USER; `found` stays false when the key or value is missing or
// larger than the 2048-character buffer. The text stops at the first NUL within the reported size,
// so a test can check the terminator through `bytes`.
Value read_value(const std::wstring& key, const wchar_t* name) {
  Value v;
  wchar_t data[2048] = {};
  DWORD bytes = sizeof(data);
  HKEY handle;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return v;
  }
  if (RegQueryValueExW(handle, name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &bytes) ==
      ERROR_SUCCESS) {
    v.found = true;
    v.bytes = bytes;
    v.text.assign(data, wcsnlen(data, bytes / sizeof(wchar_t)));
  }
  RegCloseKey(handle);
  return v;
}

// Writes a REG_SZ value with its terminating NUL counted, creating the key when it is absent.
void set_value(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text.c_str(),
                  DWORD((text.size() + 1) * sizeof(wchar_t)));
}

class SchemeRegistration : public ::testing::Test {
 protected:
  // Deletes the whole scheme tree after each test, so no run leaves keys behind.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }
  // The process id makes the scheme name unique to this run. base_ widens the name one char at a
  // time, which works because the name is ASCII.
  std::string scheme_ = "lorivex-test-" + std::to_string(GetCurrentProcessId());
  std::wstring base_ = L"Software\\Classes\\" + std::wstring(scheme_.begin(), scheme_.end());
};

TEST_F(SchemeRegistration, WritesTheFourStringValuesAndKeepsOthers) {
  // Values set before registration show what registration overwrites (the default icon) and what
  // it leaves alone (Keep and the edit verb).
  set_value(base_, L"Keep", L"mine");
  set_value(base_ + L"\\DefaultIcon", L"", L"C:\\old.exe,0");  // overwritten
  set_value(base_ + L"\\shell\\edit\\command", L"", L"editor");

  auto status = platform::register_url_scheme(scheme_, "com.lorivex.desktop");
  ASSERT_TRUE(status.ok()) << status.error_message();

  const std::wstring exe = platform::win::registry_executable_path().value();
  const struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring text;
  } expected[] = {
      {base_, L"", L"URL:com.lorivex.desktop protocol"},
      {base_, L"URL Protocol", L""},
      {base_ + L"\\DefaultIcon", L"", exe + L",0"},
      {base_ + L"\\shell\\open\\command", L"", L"\"" + exe + L"\" \"%1\""},
      {base_, L"Keep", L"mine"},
      {base_ + L"\\shell\\edit\\command", L"", L"editor"},
  };
  for (const auto& e : expected) {
    Value v = read_value(e.key, e.name);
    ASSERT_TRUE(v.found) << std::string(e.key.begin(), e.key.end());
    EXPECT_EQ(v.type, DWORD(REG_SZ));
    EXPECT_EQ(v.text, e.text);
    // The size must include the terminator, e.g. "mine" is (4 + 1) × 2 = 10 bytes.
    EXPECT_EQ(v.bytes, (e.text.size() + 1) * sizeof(wchar_t)) << "terminating NUL counted";
  }
  EXPECT_NE(exe.find(L"windows_tests.exe"), std::wstring::npos);
  EXPECT_NE(exe.rfind(L"\\\\?\\", 0), 0u) << "an ordinary path, not a verbatim one";

  // Rewritten at every start: a second run succeeds and changes nothing.
  ASSERT_TRUE(platform::register_url_scheme(scheme_, "com.lorivex.desktop").ok());
  EXPECT_EQ(read_value(base_ + L"\\DefaultIcon", L"").text, exe + L",0");
}

TEST_F(SchemeRegistration, FirstFailingStepEndsTheSchemeAndKeepsEarlierValues) {
  // A volatile base key refuses non-volatile subkeys, so creating
  // "\DefaultIcon" fails after the base key's two values are written.
  HKEY key;
  // Only the volatile base key exists before registration starts.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  auto status = platform::register_url_scheme(scheme_, "com.lorivex.desktop");
  ASSERT_FALSE(status.ok());
  // The message must carry the system error number for the refused subkey.
  EXPECT_NE(status.error_message().find("(os error 1021)"), std::string::npos)
      << status.error_message();
  // Values written before the failing step remain; nothing after it is created.
  EXPECT_EQ(read_value(base_, L"").text, L"URL:com.lorivex.desktop protocol");
  EXPECT_TRUE(read_value(base_, L"URL Protocol").found);
  EXPECT_FALSE(read_value(base_ + L"\\DefaultIcon", L"").found);
  EXPECT_FALSE(read_value(base_ + L"\\shell\\open\\command", L"").found);
}

}  // namespace
