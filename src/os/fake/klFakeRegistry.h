// A registry in memory, for testing the settings move on every build.
#pragma once
#include <map>
#include <set>
#include <string>

#include "klRegistry.h"

// [ui] Key and value names compare without case, as in the Windows registry.
class TFakeRegistry : public IRegistry {
public:
  // Adds the key and all its parents.
  void AddKey(const std::string& Key);
  // Adds the key (with parents) and sets a text value in it.
  void SetString(const std::string& Key, const std::string& Name, const std::string& Value);
  // Makes DeleteKeyTree fail, as when the user lacks the right to delete.
  bool DeleteFails = false;

  bool KeyExists(const std::string& Key) override;
  bool ReadString(const std::string& Key, const std::string& Name, std::string& Value) override;
  bool DeleteKeyTree(const std::string& ParentKey, const std::string& SubKey) override;

private:
  std::set<std::u16string> FKeys;
  std::map<std::pair<std::u16string, std::u16string>, std::string> FValues;
};
