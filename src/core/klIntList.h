// Ordered list of 32-bit signed integers; keeps insertion order and duplicates.
#pragma once
#include <cstdint>
#include <vector>

class TklIntList {
public:
  void Add(int32_t Value) { FItems.push_back(Value); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // No bounds check: Index must lie in 0..Count() - 1.
  int32_t operator[](int Index) const { return FItems[static_cast<size_t>(Index)]; }
  void Clear() { FItems.clear(); }
  // Copies Other's values, replacing this list's.
  void Assign(const TklIntList& Other) { FItems = Other.FItems; }
  // Equal only with the same values in the same order, duplicates included.
  bool operator==(const TklIntList& Other) const { return FItems == Other.FItems; }
  const std::vector<int32_t>& Items() const { return FItems; }

private:
  std::vector<int32_t> FItems;
};
