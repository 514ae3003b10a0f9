// URL scheme entries under HKEY_CURRENT_USER\Software\Classes\<scheme>.
#include "platform/scheme_registration.hpp"

#include <windows.h>

#include "platform/windows/executable_path.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/wide_text.hpp"

namespace platform {
namespace {

// Owns one registry handle. out() lets RegCreateKeyExW write the handle into it. The destructor
// closes it only when one was stored, so a failed create leaves nothing to close. Copies are
// deleted so the handle is closed once.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Turns a registry status code into an error that carries the system's text plus " (os error N)".
util::Status registry_error(LSTATUS status) {
  return util::make_error(win::os_error_text(static_cast<uint32_t>(status)));
}

// Creates the key when missing, otherwise opens it.
util::Status create_key(const std::wstring& name, RegistryKey& key) {
  // The key lives under HKEY_CURRENT_USER, so it applies to the current user only.
  // REG_OPTION_NON_VOLATILE keeps it across restarts.
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS) return registry_error(status);
  return {};
}

// A REG_SZ value; the terminating NUL is part of the data.
util::Status set_string(const RegistryKey& key, const wchar_t* value_name,
                        const std::wstring& data) {
  // For "abc" this is 3 units plus the NUL, times 2 bytes, which is 8 bytes. The empty string
  // gives 2 bytes: just the NUL.
  DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetValueExW(key.get(), value_name, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  if (status != ERROR_SUCCESS) return registry_error(status);
  return {};
}

}  // namespace

// Writes three keys in order: the scheme key with its default text and the empty "URL Protocol"
// value, then DefaultIcon pointing at the executable's first icon, then shell\open\command. It
// stops at the first failure and leaves values already written in place.
util::Status register_url_scheme(const std::string& scheme, const std::string& identifier) {
  const std::wstring base = L"Software\\Classes\\" + win::to_wide(scheme);

  // The path is resolved before any key is written, so a failure here changes nothing in the
  // registry.
  auto exe = win::registry_executable_path();
  if (!exe) return std::move(exe).error();

  RegistryKey base_key;
  if (auto s = create_key(base, base_key); !s) return s;
  if (auto s = set_string(base_key, L"", L"URL:" + win::to_wide(identifier) + L" protocol"); !s) {
    return s;
  }
  if (auto s = set_string(base_key, L"URL Protocol", L""); !s) return s;

  RegistryKey icon_key;
  if (auto s = create_key(base + L"\\DefaultIcon", icon_key); !s) return s;
  if (auto s = set_string(icon_key, L"", *exe + L",0"); !s) return s;

  RegistryKey command_key;
  if (auto s = create_key(base + L"\\shell\\open\\command", command_key); !s) return s;
  // Both the path and %1 are quoted, so a path or URL containing spaces still arrives as one
  // argument each.
  return set_string(command_key, L"", L"\"" + *exe + L"\" \"%1\"");
}

}  // namespace platform
