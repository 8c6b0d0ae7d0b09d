// The one store of parameter values, one entry per parameter in index order, in the parameter's
// own units. Values are single atomic 32-bit numbers. [any]
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "klCommon.h"

// What the table needs of the module that owns it.
class IParameterOwner {
public:
  virtual ~IParameterOwner() = default;
  // [any] Sets parameter Index through the module (change handler, host notice, editor update).
  virtual void SetParameterValue(int Index, float Value) = 0;
};

class TVSTParameterValues;

class TVSTParameterValue {
public:
  TVSTParameterValue(TVSTParameterValues& Owner, int Index) : FOwner(Owner), FIndex(Index) {}
  float DefaultValue = 0;
  std::string Name;
  int32_t Group = 0;

  float Value() const { return FValue.load(std::memory_order_relaxed); }
  inline void SetValue(float V);
  // Rounded half away from zero when the value is set, so that the audio thread reads it in one load.
  int32_t IntValue() const { return FIntValue.load(std::memory_order_relaxed); }
  int Index() const { return FIndex; }
  // Back to the default through the owning module when it differs (or Force).
  void Reset(bool Force);

private:
  TVSTParameterValues& FOwner;
  int FIndex;
  std::atomic<float> FValue{0};
  std::atomic<int32_t> FIntValue{0};
};

class TVSTParameterValues {
public:
  explicit TVSTParameterValues(IParameterOwner* Module) : FModule(Module) {}
  // Entries are added once, at creation, before any other thread sees the table.
  TVSTParameterValue& AddValue(const std::string& Name, float Default);
  TVSTParameterValue& AddGroupedValue(const std::string& Name, float Default, int32_t Group);

  // Index of the entry named exactly Name; raises
  // "TVSTParameterValues.FindByName - No match: <name>" when there is none.
  int FindByName(std::string_view Name) const;
  // The same without raising: -1 when there is none. Safe on [audio].
  int IndexOfName(std::string_view Name) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  TVSTParameterValue& Items(int Index) { return *FItems[static_cast<size_t>(Index)]; }
  const TVSTParameterValue& Items(int Index) const { return *FItems[static_cast<size_t>(Index)]; }
  TVSTParameterValue& Items(std::string_view Name) { return Items(FindByName(Name)); }
  const TVSTParameterValue& Items(std::string_view Name) const { return Items(FindByName(Name)); }

  void ResetAll();  // Reset(true) on every entry, in index order
  IParameterOwner* Module() const { return FModule; }

  // Counts the values set so far, so that a reader can tell whether what it worked out from them
  // still holds: values read after seeing a count are at least as new as that count.
  uint32_t Changes() const { return FChanges.load(std::memory_order_acquire); }

private:
  friend class TVSTParameterValue;
  void CountChange() { FChanges.fetch_add(1, std::memory_order_release); }

  IParameterOwner* FModule;
  std::atomic<uint32_t> FChanges{0};
  std::vector<std::unique_ptr<TVSTParameterValue>> FItems;
};

void TVSTParameterValue::SetValue(float V) {
  FValue.store(V, std::memory_order_relaxed);
  FIntValue.store(RoundInt(V), std::memory_order_relaxed);
  FOwner.CountChange();
}
