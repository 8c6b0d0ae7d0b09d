/*
 * Implements the learn mode's changes, the binding of a moved controller to the picked parameter,
 * and the sorted entries of the removal submenu.
 */
#include "klLearning.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "klCommon.h"
#include "klMidiCC.h"

namespace {
std::string LowerAscii(std::string S) {
  for (auto& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}
}  // namespace

void TLearning::SetMode(TLearnMode Mode) {
  FMode.store(Mode, std::memory_order_release);
  // Only CC learn uses a target, so leaving it drops the target; a new CC learn then starts with
  // no parameter picked.
  if (Mode != lmCCLearn) FTarget.store(-1, std::memory_order_release);
}

int32_t TLearning::LearnController(TMidiCCList& Bindings, int32_t Number) {
  const int32_t Target = FTarget.load(std::memory_order_acquire);
  if (Target < 0) return -1;  // still waiting for a control to be clicked
  Bindings.SetCCByIndex(Target, Number);
  return Target;
}

std::vector<TMidiCCRemoveEntry> TLearning::RemoveEntries(const TMidiCCList& Bindings) {
  std::vector<std::pair<std::string, TMidiCCRemoveEntry>> Keyed;
  for (const TMidiCCItem& Item : Bindings.Items()) {
    // Padding to three digits makes text order follow number order: CC 7 is keyed "007", before
    // "064" and "100". The name is appended and the key is lowercased.
    std::string Key = PadLeft(std::to_string(Item.CCNumber), "0", 3) + Item.ParameterName;
    Keyed.push_back({LowerAscii(Key), {"CC# " + IntToText(Item.CCNumber, false) + " - " + Item.ParameterName,
                                       Item.ParameterName}});
  }
  // The sort is stable, so bindings with equal keys keep the list's order.
  std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TMidiCCRemoveEntry> Result;
  for (auto& K : Keyed) Result.push_back(std::move(K.second));
  return Result;
}
