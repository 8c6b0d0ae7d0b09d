/*
 * Keeps the registry in memory under case-folded names: a set of key paths, each with all its
 * ancestors, and a map from folded (key, value name) pairs to text.
 */
#include "klFakeRegistry.h"


#include "klFoldCase.h"

namespace {

// True for Root itself or a key under it; the backslash check keeps "A\\BC" out of the tree of
// "A\\B".
bool IsBelowOrSame(const std::u16string& Key, const std::u16string& Root) {
  return Key == Root || (Key.size() > Root.size() && Key.compare(0, Root.size(), Root) == 0 && Key[Root.size()] == u'\\');
}

}  // namespace

void TFakeRegistry::AddKey(const std::string& Key) {
  const std::u16string Folded = FoldCase(Key);
  // Each backslash ends a parent path: "a\\b\\c" adds "a" and "a\\b" before the full key.
  for (size_t End = Folded.find(u'\\'); End != std::u16string::npos; End = Folded.find(u'\\', End + 1))
    FKeys.insert(Folded.substr(0, End));
  FKeys.insert(Folded);
}

void TFakeRegistry::SetString(const std::string& Key, const std::string& Name, const std::string& Value) {
  AddKey(Key);
  FValues[{FoldCase(Key), FoldCase(Name)}] = Value;
}

bool TFakeRegistry::KeyExists(const std::string& Key) { return FKeys.count(FoldCase(Key)) > 0; }

bool TFakeRegistry::ReadString(const std::string& Key, const std::string& Name, std::string& Value) {
  auto Found = FValues.find({FoldCase(Key), FoldCase(Name)});
  if (Found == FValues.end()) return false;
  Value = Found->second;
  return true;
}

bool TFakeRegistry::DeleteKeyTree(const std::string& ParentKey, const std::string& SubKey) {
  const std::u16string Root = FoldCase(ParentKey + "\\" + SubKey);
  // Nothing is deleted when DeleteFails is set, SubKey is empty, or the parent or root key is
  // missing.
  if (DeleteFails || SubKey.empty() || !KeyExists(ParentKey) || FKeys.count(Root) == 0) return false;
  std::erase_if(FKeys, [&Root](const std::u16string& Key) { return IsBelowOrSame(Key, Root); });
  std::erase_if(FValues, [&Root](const auto& Entry) { return IsBelowOrSame(Entry.first.first, Root); });
  return true;
}
