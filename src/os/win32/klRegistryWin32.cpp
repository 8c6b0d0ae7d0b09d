/*
 * Reads and deletes keys under HKEY_CURRENT_USER through the IRegistry interface. Each call opens
 * its key with TKey, which closes it on return, so no key handle outlives a call. QueryValue
 * fetches the raw bytes, and ReadString turns them into text for string types or into a decimal
 * for REG_DWORD.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "klRegistry.h"
#include "klWide.h"

namespace {

// An open key, closed on every way out.
class TKey {
public:
  // On failure FKey is left null, and callers test for that through Get.
  TKey(const std::string& Path, REGSAM Access) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path).c_str(), 0, Access, &FKey) != ERROR_SUCCESS) FKey = nullptr;
  }
  ~TKey() {
    if (FKey) RegCloseKey(FKey);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  HKEY Get() const { return FKey; }

private:
  HKEY FKey = nullptr;
};

// The first call only asks for the size. The loop retries while the value grows between calls
// (ERROR_MORE_DATA), and any other status gives false.
bool QueryValue(HKEY Key, const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) {
  DWORD Size = 0;
  LSTATUS Status = RegQueryValueExW(Key, Name.c_str(), nullptr, &Type, nullptr, &Size);
  while (Status == ERROR_SUCCESS || Status == ERROR_MORE_DATA) {
    Data.resize(Size + sizeof(wchar_t));  // room for a terminator the value may lack
    Size = static_cast<DWORD>(Data.size());
    Status = RegQueryValueExW(Key, Name.c_str(), nullptr, &Type, Data.data(), &Size);
    if (Status == ERROR_SUCCESS) {
      Data.resize(Size);
      return true;
    }
  }
  return false;
}

// An odd trailing byte is dropped. Trailing nulls, both the value's own terminator and the spare
// slot QueryValue added, are trimmed.
std::string TextOf(const std::vector<BYTE>& Data) {
  std::wstring Text(Data.size() / sizeof(wchar_t), L'\0');
  std::copy(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Text.size() * sizeof(wchar_t)),
            reinterpret_cast<BYTE*>(Text.data()));
  while (!Text.empty() && Text.back() == L'\0') Text.pop_back();
  return Narrow(Text);
}

class TCurrentUserRegistry : public IRegistry {
public:
  bool KeyExists(const std::string& Key) override { return TKey(Key, KEY_READ).Get() != nullptr; }

  // A REG_DWORD is read as signed, so 0xFFFFFFFF gives "-1". REG_EXPAND_SZ text is returned
  // unexpanded, and any other type gives false.
  bool ReadString(const std::string& Key, const std::string& Name, std::string& Value) override {
    TKey Open(Key, KEY_QUERY_VALUE);
    DWORD Type = 0;
    std::vector<BYTE> Data;
    if (!Open.Get() || !QueryValue(Open.Get(), Wide(Name), Type, Data)) return false;
    if (Type == REG_SZ || Type == REG_EXPAND_SZ) {
      Value = TextOf(Data);
      return true;
    }
    if (Type == REG_DWORD && Data.size() == sizeof(DWORD)) {
      DWORD Number;
      std::copy(Data.begin(), Data.end(), reinterpret_cast<BYTE*>(&Number));
      Value = std::to_string(static_cast<int32_t>(Number));
      return true;
    }
    return false;
  }

  bool DeleteKeyTree(const std::string& ParentKey, const std::string& SubKey) override {
    // An empty subkey would make RegDeleteTreeW empty the parent instead.
    if (SubKey.empty()) return false;
    TKey Parent(ParentKey, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE);
    return Parent.Get() && RegDeleteTreeW(Parent.Get(), Wide(SubKey).c_str()) == ERROR_SUCCESS;
  }
};

}  // namespace

// The caller owns the returned object.
std::unique_ptr<IRegistry> CreateCurrentUserRegistry() { return std::make_unique<TCurrentUserRegistry>(); }
