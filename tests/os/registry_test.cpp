/*
 * Tests the registry interface through two implementations. One is an in-memory fake whose key
 * paths and value names compare without case and whose tree deletion can be made to fail. The
 * other is the current-user registry from CreateCurrentUserRegistry, which has no keys at all off
 * Windows. On Windows the fixture writes a tree of its own under the current user's Software key,
 * named with the process id, and deletes it in TearDown. The Windows tests check text and DWORD
 * reads, conversion to UTF-8, tree deletion, and that reading creates no keys.
 */
#include <gtest/gtest.h>

#include "klFakeRegistry.h"
#include "klRegistry.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace {

constexpr const char* kConfigKey = "Software\\Kelvane\\Harmolo\\Config";

TEST(FakeRegistryTest, KeysValuesAndTreeDeletion) {
  TFakeRegistry Registry;
  Registry.SetString(kConfigKey, "Style", "3");
  Registry.SetString("Software\\Kelvane\\Other", "Keep", "1");
  // Setting a value creates every parent key, so each prefix of the path exists, while a partial
  // last name such as Harm does not.
  for (const char* Key : {"Software", "Software\\Kelvane", "software\\KELVANE\\harmolo", kConfigKey})
    EXPECT_TRUE(Registry.KeyExists(Key)) << Key;
  EXPECT_FALSE(Registry.KeyExists("Software\\Kelvane\\Harm"));
  std::string Value;
  EXPECT_TRUE(Registry.ReadString("SOFTWARE\\Kelvane\\Harmolo\\Config", "STYLE", Value));
  EXPECT_EQ(Value, "3");
  EXPECT_FALSE(Registry.ReadString(kConfigKey, "LowestOctave", Value));

  // DeleteKeyTree takes a parent path and a child name and returns false when the child is absent
  // or the name is empty. It removes the whole subtree, while the parent and its other children
  // stay.
  EXPECT_FALSE(Registry.DeleteKeyTree("Software\\Kelvane", "Missing"));
  EXPECT_FALSE(Registry.DeleteKeyTree("Software\\Kelvane", ""));
  EXPECT_TRUE(Registry.DeleteKeyTree("Software\\Kelvane", "harmolo"));
  EXPECT_FALSE(Registry.KeyExists("Software\\Kelvane\\Harmolo"));
  EXPECT_FALSE(Registry.KeyExists(kConfigKey));
  EXPECT_FALSE(Registry.ReadString(kConfigKey, "Style", Value));
  EXPECT_TRUE(Registry.KeyExists("Software\\Kelvane"));
  EXPECT_TRUE(Registry.ReadString("Software\\Kelvane\\Other", "Keep", Value));
}

TEST(FakeRegistryTest, DeleteCanBeMadeToFail) {
  TFakeRegistry Registry;
  Registry.AddKey(kConfigKey);
  // With DeleteFails set, the call reports failure and the tree stays in place.
  Registry.DeleteFails = true;
  EXPECT_FALSE(Registry.DeleteKeyTree("Software\\Kelvane", "Harmolo"));
  EXPECT_TRUE(Registry.KeyExists(kConfigKey));
}

#ifndef _WIN32

TEST(CurrentUserRegistryTest, HasNoKeysOffWindows) {
  auto Registry = CreateCurrentUserRegistry();
  std::string Value;
  EXPECT_FALSE(Registry->KeyExists("Software\\Kelvane\\Harmolo"));
  EXPECT_FALSE(Registry->ReadString(kConfigKey, "Style", Value));
  EXPECT_FALSE(Registry->DeleteKeyTree("Software\\Kelvane", "Harmolo"));
}

#else

// A key tree of this test's own below HKEY_CURRENT_USER\Software, removed afterwards.
class CurrentUserRegistryTest : public testing::Test {
protected:
  // The process id keeps separate test processes from sharing one tree.
  const std::string Root = "Software\\HarmoloOsTest" + std::to_string(GetCurrentProcessId());
  const std::string Product = Root + "\\Harmolo";
  const std::string Config = Product + "\\Config";

  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(Root).c_str()); }

  // Copies each byte to one wide character, which matches ASCII text only; every key name used
  // here is ASCII.
  static std::wstring Wide(const std::string& Ascii) { return std::wstring(Ascii.begin(), Ascii.end()); }

  void SetValue(const std::string& Key, const wchar_t* Name, DWORD Type, const void* Data, DWORD Size) {
    HKEY Handle;
    // The key and its parents are created when absent, since the test tree starts out empty.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &Handle,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(Handle, Name, 0, Type, static_cast<const BYTE*>(Data), Size);
    RegCloseKey(Handle);
  }
  void SetText(const std::string& Key, const wchar_t* Name, const std::wstring& Text) {
    // The size is given in bytes and counts the terminating NUL.
    SetValue(Key, Name, REG_SZ, Text.c_str(), static_cast<DWORD>((Text.size() + 1) * sizeof(wchar_t)));
  }
};

TEST_F(CurrentUserRegistryTest, ReadsTextAndDwordValuesAndDeletesTheTree) {
  SetText(Config, L"Style", L"3");
  SetText(Config, L"LowestOctave", L"-1");
  // A DWORD with all bits set reads back as the signed text -1.
  const DWORD MinusOne = 0xFFFFFFFF;
  SetValue(Config, L"Number", REG_DWORD, &MinusOne, sizeof MinusOne);
  // A non-ASCII text value reads back as its UTF-8 bytes.
  SetText(Product + "\\Other\\Deeper", L"X", L"\x00E9");
  auto Registry = CreateCurrentUserRegistry();

  EXPECT_TRUE(Registry->KeyExists(Product));
  EXPECT_TRUE(Registry->KeyExists(Config));
  const struct {
    const char* Name;
    bool Found;
    const char* Value;
  } Cases[] = {{"Style", true, "3"}, {"lowestoctave", true, "-1"}, {"Number", true, "-1"}, {"Missing", false, ""}};
  for (const auto& Case : Cases) {
    std::string Value;
    EXPECT_EQ(Registry->ReadString(Config, Case.Name, Value), Case.Found) << Case.Name;
    if (Case.Found) {
      EXPECT_EQ(Value, Case.Value) << Case.Name;
    }
  }
  std::string Value;
  EXPECT_TRUE(Registry->ReadString(Product + "\\Other\\Deeper", "X", Value));
  EXPECT_EQ(Value, "\xC3\xA9");

  EXPECT_TRUE(Registry->DeleteKeyTree(Root, "Harmolo"));
  EXPECT_FALSE(Registry->KeyExists(Product));
  EXPECT_TRUE(Registry->KeyExists(Root));
  // Deleting the same tree a second time finds nothing and returns false.
  EXPECT_FALSE(Registry->DeleteKeyTree(Root, "Harmolo"));
}

TEST_F(CurrentUserRegistryTest, ReadingNeverCreatesKeys) {
  auto Registry = CreateCurrentUserRegistry();
  std::string Value;
  EXPECT_FALSE(Registry->KeyExists(Config));
  // Neither a failed read nor a failed delete may create the key or any parent up to Root.
  EXPECT_FALSE(Registry->ReadString(Config, "Style", Value));
  EXPECT_FALSE(Registry->KeyExists(Root));
  EXPECT_FALSE(Registry->DeleteKeyTree(Root, "Harmolo"));
  EXPECT_FALSE(Registry->KeyExists(Root));
}

#endif

}  // namespace
