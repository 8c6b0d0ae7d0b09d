/*
 * Lowers ASCII and Latin-1 capitals in UTF-16 text, so that names compare without case apart from
 * locale.
 */
#include "klFoldCase.h"

#include "klText.h"

namespace {

char16_t FoldChar(char16_t C) {
  if (C >= u'A' && C <= u'Z') return C + 0x20;
  // For example, 0xC9 É maps to 0xE9 é.
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return C + 0x20;  // À..Þ without ×
  return C;
}

}  // namespace

std::u16string FoldCase(const std::string& Utf8) {
  std::u16string Text = Utf8ToUtf16(Utf8);
  for (char16_t& C : Text) C = FoldChar(C);
  return Text;
}

bool SameTextIgnoreCase(const std::string& A, const std::string& B) { return FoldCase(A) == FoldCase(B); }
