/*
 * Keeps one atomic word per parameter index, packing bound flag, first-bind order and controller
 * number, plus a mutex-held list of names no parameter has. Writers hold FWriters and store whole
 * words, so BoundTo and SetCCByIndex on the audio side see each binding before or after a change,
 * never half-written. Items merges both sets and sorts them by order; Delete and IndexOfParameter
 * use that merged list's indices. NextOrder draws rising numbers from one counter, so a new
 * binding sorts after those already made.
 */
#include "klMidiCC.h"

#include <algorithm>

TMidiCCList::TMidiCCList(const TVSTParameterValues* Parameters)
    : FParameters(Parameters), FBindings(new std::atomic<uint64_t>[kMaxParameters]) {
  // A word of 0 means unbound.
  for (int i = 0; i < kMaxParameters; ++i) FBindings[i].store(0);
}

std::vector<TMidiCCItem> TMidiCCList::Items() const {
  std::lock_guard<std::mutex> Lock(FWriters);
  return ItemsLocked();
}

std::vector<TMidiCCItem> TMidiCCList::ItemsLocked() const {
  std::vector<std::pair<uint32_t, TMidiCCItem>> All;
  // Only indices below both the parameter count and kMaxParameters are read; bound words past the
  // count are left out.
  int Known = FParameters ? std::min(FParameters->Count(), kMaxParameters) : 0;
  for (int i = 0; i < Known; ++i) {
    uint64_t W = FBindings[i].load(std::memory_order_acquire);
    if (W & kBound) All.push_back({OrderOf(W), TMidiCCItem{NumberOf(W), FParameters->Items(i).Name}});
  }
  for (const auto& U : FUnknown) All.push_back({U.Order, U.Item});
  // Sorting by order alone merges known and unknown bindings into first-bind order.
  std::stable_sort(All.begin(), All.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TMidiCCItem> Result;
  Result.reserve(All.size());
  for (auto& P : All) Result.push_back(std::move(P.second));
  return Result;
}

// Takes FWriters through Items, so it must not be called while FWriters is held.
int TMidiCCList::IndexOfParameter(const std::string& Name) const {
  auto List = Items();
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].ParameterName == Name) return static_cast<int>(i);
  return -1;
}

void TMidiCCList::SetCC(const std::string& Name, int32_t Number) {
  std::lock_guard<std::mutex> Lock(FWriters);
  SetCCLocked(Name, Number);
}

void TMidiCCList::SetCCLocked(const std::string& Name, int32_t Number) {
  // A name with a parameter index below kMaxParameters goes to its word; any other name updates
  // its FUnknown entry or appends one with a new order.
  int Index = FParameters ? FParameters->IndexOfName(Name) : -1;
  if (Index >= 0 && Index < kMaxParameters) {
    SetCCByIndex(Index, Number);
    return;
  }
  for (auto& U : FUnknown)
    if (U.Item.ParameterName == Name) {
      U.Item.CCNumber = Number;
      return;
    }
  FUnknown.push_back({NextOrder(), TMidiCCItem{Number, Name}});
}

void TMidiCCList::SetCCByIndex(int ParameterIndex, int32_t Number) {
  if (ParameterIndex < 0 || ParameterIndex >= kMaxParameters) return;
  uint64_t Old = FBindings[ParameterIndex].load(std::memory_order_acquire);
  // A rebound parameter keeps its old order and so its place; the whole word is replaced in one
  // store.
  uint32_t Order = (Old & kBound) ? OrderOf(Old) : NextOrder();
  FBindings[ParameterIndex].store(Pack(Order, Number), std::memory_order_release);
}

void TMidiCCList::Delete(int Index) {
  std::lock_guard<std::mutex> Lock(FWriters);
  // Index refers to the merged sorted list, so the name is looked up again to find which store
  // holds it.
  auto List = ItemsLocked();
  if (Index < 0 || Index >= static_cast<int>(List.size())) return;
  const std::string& Name = List[static_cast<size_t>(Index)].ParameterName;
  int P = FParameters ? FParameters->IndexOfName(Name) : -1;
  if (P >= 0 && P < kMaxParameters) {
    // A zero word is unbound; the order it had is not reused.
    FBindings[P].store(0, std::memory_order_release);
    return;
  }
  FUnknown.erase(std::remove_if(FUnknown.begin(), FUnknown.end(),
                                [&](const TUnknown& U) { return U.Item.ParameterName == Name; }),
                 FUnknown.end());
}

void TMidiCCList::Clear() {
  std::lock_guard<std::mutex> Lock(FWriters);
  for (int i = 0; i < kMaxParameters; ++i) FBindings[i].store(0, std::memory_order_release);
  FUnknown.clear();
}

void TMidiCCList::Assign(const std::vector<TMidiCCItem>& Items) {
  std::lock_guard<std::mutex> Lock(FWriters);
  uint64_t Words[kMaxParameters] = {};
  std::vector<TUnknown> Unknown;
  const int Known = FParameters ? std::min(FParameters->Count(), kMaxParameters) : 0;
  for (const TMidiCCItem& Item : Items) {
    const int Index = FParameters ? FParameters->IndexOfName(Item.ParameterName) : -1;
    if (Index >= 0 && Index < Known) {
      // A name listed twice keeps the order of its first appearance and the last number: {A:1,
      // B:2, A:3} binds A to 3 before B.
      Words[Index] = Pack(Words[Index] & kBound ? OrderOf(Words[Index]) : NextOrder(), Item.CCNumber);
      continue;
    }
    auto Same = std::find_if(Unknown.begin(), Unknown.end(),
                             [&](const TUnknown& U) { return U.Item.ParameterName == Item.ParameterName; });
    if (Same != Unknown.end())
      Same->Item.CCNumber = Item.CCNumber;
    else
      Unknown.push_back({NextOrder(), Item});
  }
  // Every index up to kMaxParameters is written, so bindings missing from Items end up cleared.
  for (int i = 0; i < kMaxParameters; ++i) FBindings[i].store(Words[i], std::memory_order_release);
  FUnknown = std::move(Unknown);
}

int TMidiCCList::BoundTo(int32_t Number, int* Indices, int Max) const {
  // Orders runs alongside Indices for the insertion sort. The scan stops at Max matches, so later
  // indices are left out even when their order is lower.
  uint32_t Orders[kMaxParameters];
  int Found = 0;
  int Known = FParameters ? std::min(FParameters->Count(), kMaxParameters) : 0;
  for (int i = 0; i < Known && Found < Max; ++i) {
    uint64_t W = FBindings[i].load(std::memory_order_acquire);
    if (!(W & kBound) || NumberOf(W) != Number) continue;
    // Insertion by order keeps the list's order without allocating.
    int At = Found++;
    uint32_t O = OrderOf(W);
    // Example: index 3 with order 7, then index 5 with order 2, gives Indices {5, 3}.
    while (At > 0 && Orders[At - 1] > O) {
      Orders[At] = Orders[At - 1];
      Indices[At] = Indices[At - 1];
      --At;
    }
    Orders[At] = O;
    Indices[At] = i;
  }
  return Found;
}
