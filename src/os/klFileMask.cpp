/*
 * Splits semicolon-separated mask lists and matches names against a mask after folding both to
 * case-free text.
 */
#include "klFileMask.h"

#include "klFoldCase.h"
#include "klPathText.h"

namespace {

// Greedy matching with one backtrack point: linear in practice, never exponential.
bool Matches(const std::u16string& Mask, const std::u16string& Name) {
  // StarM and StarN remember the last star and where in Name it began matching, the one point to
  // return to.
  size_t M = 0, N = 0, StarM = std::u16string::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == u'?' || Mask[M] == Name[N])) {
      ++M;
      ++N;
    } else if (M < Mask.size() && Mask[M] == u'*') {
      StarM = M++;
      StarN = N;
    } else if (StarM != std::u16string::npos) {
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == u'*') ++M;
  return M == Mask.size();
}

}  // namespace

std::vector<std::string> SplitMasks(const std::string& Masks) {
  std::vector<std::string> Result;
  size_t Start = 0;
  while (Start <= Masks.size()) {
    size_t End = Masks.find(';', Start);
    if (End == std::string::npos) End = Masks.size();
    std::string Mask = TrimBlanks(Masks.substr(Start, End - Start));
    if (!Mask.empty()) Result.push_back(Mask);
    Start = End + 1;
  }
  return Result;
}

bool MaskMatches(const std::string& Mask, const std::string& Name) {
  std::u16string FoldedMask = FoldCase(Mask), FoldedName = FoldCase(Name);
  if (Matches(FoldedMask, FoldedName)) return true;
  // A mask like "*.*" is retried without its ".*" for a name lacking a dot, so "readme" matches.
  const bool AnyExtension = FoldedMask.size() >= 2 && FoldedMask.ends_with(u".*");
  return AnyExtension && FoldedName.find(u'.') == std::u16string::npos &&
         Matches(FoldedMask.substr(0, FoldedMask.size() - 2), FoldedName);
}
