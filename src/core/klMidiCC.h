// Controller bindings: at most one per parameter name, kept in the order names were first bound.
// Writers on the other threads edit them one at a time under a mutex; [audio] maps controller
// events through them and makes learned bindings, without allocating or locking: each
// parameter's binding is one atomic word (bound flag, order, number).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "klVSTParameterValues.h"

struct TMidiCCItem {
  int32_t CCNumber = 0;
  std::string ParameterName;
};

class TMidiCCList {
public:
  static constexpr int kMaxParameters = 64;
  explicit TMidiCCList(const TVSTParameterValues* Parameters = nullptr);
  void SetParameters(const TVSTParameterValues* Parameters) { FParameters = Parameters; }

  // [any] but [audio]: the bindings in list order.
  std::vector<TMidiCCItem> Items() const;
  int Count() const { return static_cast<int>(Items().size()); }
  int IndexOfParameter(const std::string& Name) const;  // [any] but [audio]; -1 if none
  // [any] but [audio]: binds Name to Number; an existing binding for Name keeps its place and
  // takes the number.
  void SetCC(const std::string& Name, int32_t Number);
  void Delete(int Index);  // [any] but [audio]; index into Items()
  void Clear();            // [any] but [audio]
  // [any] but [audio]: all bindings replaced by Items (in list order) at once, as a state load
  // does: each parameter's word goes straight from its old binding to its new one.
  void Assign(const std::vector<TMidiCCItem>& Items);

  // [audio] The same as SetCC for a parameter given by its index.
  void SetCCByIndex(int ParameterIndex, int32_t Number);
  // [audio] Indices of the parameters bound to Number, in list order; returns how many (<= Max).
  int BoundTo(int32_t Number, int* Indices, int Max) const;

private:
  static constexpr uint64_t kBound = 1ull << 63;
  static uint64_t Pack(uint32_t Order, int32_t Number) {
    return kBound | (static_cast<uint64_t>(Order & 0x7FFFFFFF) << 32) | static_cast<uint32_t>(Number);
  }
  static uint32_t OrderOf(uint64_t W) { return static_cast<uint32_t>(W >> 32) & 0x7FFFFFFF; }
  static int32_t NumberOf(uint64_t W) { return static_cast<int32_t>(static_cast<uint32_t>(W)); }
  uint32_t NextOrder() { return FOrder.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::vector<TMidiCCItem> ItemsLocked() const;
  void SetCCLocked(const std::string& Name, int32_t Number);

  const TVSTParameterValues* FParameters;
  std::unique_ptr<std::atomic<uint64_t>[]> FBindings;  // one per parameter index
  std::atomic<uint32_t> FOrder{0};
  // Bindings whose name matches no parameter (possible only from stored data): kept and stored
  // again, never mapped.
  struct TUnknown {
    uint32_t Order;
    TMidiCCItem Item;
  };
  std::vector<TUnknown> FUnknown;  // under FWriters
  mutable std::mutex FWriters;     // never taken on [audio]
};
