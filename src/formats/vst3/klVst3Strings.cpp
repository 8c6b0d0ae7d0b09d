/*
 * Converts between UTF-8 and a host's 128-unit UTF-16 strings, reads the number out of a
 * parameter's display text, and moves whole byte buffers through streams that may move fewer bytes
 * per call than asked.
 */
#include "klVst3Strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "klCommon.h"
#include "klText.h"

void CopyToString128(const std::string& Utf8, vst3::TString128 Out) {
  const std::u16string Text = Utf8ToUtf16(Utf8);
  // At most 127 units are copied so that Out[127] is always left for the terminator.
  size_t Length = std::min<size_t>(Text.size(), 127);
  // When the cut splits a surrogate pair (the last kept unit is a high surrogate, 0xD800..0xDBFF),
  // that half is dropped too; for example, 200 units with unit 126 a high surrogate keep 126
  // units.
  if (Length > 0 && Length < Text.size() && Text[Length - 1] >= 0xD800 && Text[Length - 1] < 0xDC00) --Length;
  std::copy_n(Text.begin(), Length, Out);
  Out[Length] = 0;
}

std::string FromString16(const vst3::TChar16* Text) {
  std::u16string S;
  // Stops at the terminator or after 128 units, whichever comes first.
  for (size_t i = 0; i < 128 && Text[i]; ++i) S.push_back(Text[i]);
  return Utf16ToUtf8(S);
}

bool ParseValueText(const std::string& Text, double& Value) {
  std::string S = TrimBlanks(Text);
  bool Negative = false;
  // The U+2212 minus sign takes three bytes in UTF-8, hence the erase of 3.
  if (S.rfind("\xE2\x88\x92", 0) == 0)
    Negative = true, S.erase(0, 3);
  else if (!S.empty() && (S[0] == '-' || S[0] == '+'))
    Negative = S[0] == '-', S.erase(0, 1);
  // A digit or dot must follow the sign, so that "--3", a second sign or an "inf" or "nan" word is
  // refused; any text after the number (a unit) is accepted, because End is not checked against
  // the end.
  if (S.empty() || !(std::isdigit(static_cast<unsigned char>(S[0])) || S[0] == '.')) return false;
  char* End = nullptr;
  const double Number = std::strtod(S.c_str(), &End);
  if (End == S.c_str() || !std::isfinite(Number)) return false;
  Value = Negative ? -Number : Number;
  return true;
}

bool WriteWhole(vst3::IBStream& Stream, const std::vector<uint8_t>& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    // The request is capped at 1 << 30 bytes so that the count fits the stream's int32_t.
    const auto Ask = static_cast<int32_t>(std::min<size_t>(Bytes.size() - Done, 1 << 30));
    int32_t Written = 0;
    if (Stream.write(const_cast<uint8_t*>(Bytes.data() + Done), Ask, &Written) != vst3::kResultOk || Written <= 0)
      return false;
    // A stream that reports more than was asked advances only by what was asked.
    Done += static_cast<size_t>(std::min(Written, Ask));
  }
  return true;
}

bool ReadWhole(vst3::IBStream& Stream, size_t Limit, std::vector<uint8_t>& Bytes) {
  Bytes.clear();
  uint8_t Buffer[4096];
  for (;;) {
    int32_t Read = 0;
    const vst3::TResult R = Stream.read(Buffer, sizeof Buffer, &Read);
    // kResultFalse with nothing read counts as the end of the stream; any other failure is an
    // error.
    if (R != vst3::kResultOk && !(R == vst3::kResultFalse && Read == 0)) return false;
    if (Read <= 0) return true;
    Read = std::min<int32_t>(Read, sizeof Buffer);
    // The limit is checked before appending; with Limit 5000, a second read of 1000 after 4096
    // bytes would make 5096 and fails.
    if (Bytes.size() + static_cast<size_t>(Read) > Limit) return false;
    Bytes.insert(Bytes.end(), Buffer, Buffer + Read);
  }
}
