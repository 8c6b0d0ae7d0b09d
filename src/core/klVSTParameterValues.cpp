/*
 * Resets and finds the entries of the parameter table. Each entry's index is its position, as
 * Count() before it is appended.
 */
#include "klVSTParameterValues.h"

#include <cmath>

#include "klCommon.h"

void TVSTParameterValue::Reset(bool Force) {
  float V = Value();
  // NaN is unequal even to itself, so a NaN value or default always counts as differing.
  bool Differs = V != DefaultValue || std::isnan(V) || std::isnan(DefaultValue);
  if (!Differs && !Force) return;
  SetValue(DefaultValue);
  // The module's setter runs the change handler and tells the host, as any parameter change does.
  if (FOwner.Module()) FOwner.Module()->SetParameterValue(FIndex, DefaultValue);
}

TVSTParameterValue& TVSTParameterValues::AddValue(const std::string& Name, float Default) {
  auto Entry = std::make_unique<TVSTParameterValue>(*this, Count());
  Entry->Name = Name;
  Entry->DefaultValue = Default;
  // SetValue also fills the rounded integer copy and counts a change.
  Entry->SetValue(Default);
  FItems.push_back(std::move(Entry));
  return *FItems.back();
}

TVSTParameterValue& TVSTParameterValues::AddGroupedValue(const std::string& Name, float Default, int32_t Group) {
  TVSTParameterValue& Entry = AddValue(Name, Default);
  Entry.Group = Group;
  return Entry;
}

int TVSTParameterValues::IndexOfName(std::string_view Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Name == Name) return static_cast<int>(i);
  return -1;
}

int TVSTParameterValues::FindByName(std::string_view Name) const {
  int Index = IndexOfName(Name);
  if (Index < 0) throw EklError("TVSTParameterValues.FindByName - No match: " + std::string(Name));
  return Index;
}

void TVSTParameterValues::ResetAll() {
  // Force sends every entry through the module even when it is already at its default.
  for (auto& Entry : FItems) Entry->Reset(true);
}
