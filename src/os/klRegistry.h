// The current user's registry, read only for the one-time move of old settings.
#pragma once
#include <memory>
#include <string>

// [ui] Keys are paths below HKEY_CURRENT_USER such as "Software\\Kelvane\\Harmolo\\Config".
class IRegistry {
public:
  virtual ~IRegistry();
  virtual bool KeyExists(const std::string& Key) = 0;
  // Text values, and DWORD values as signed decimal text. False when key or value is missing.
  virtual bool ReadString(const std::string& Key, const std::string& Name, std::string& Value) = 0;
  // Deletes ParentKey\SubKey with everything below it; true when it is gone.
  virtual bool DeleteKeyTree(const std::string& ParentKey, const std::string& SubKey) = 0;
};

// [ui] Windows: HKEY_CURRENT_USER, never creating keys. Elsewhere: a registry without keys.
std::unique_ptr<IRegistry> CreateCurrentUserRegistry();
