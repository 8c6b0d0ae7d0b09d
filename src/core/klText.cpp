/*
 * Converts between UTF-8, UTF-16 and Windows-1252, with DecodeUtf8 as the one decoder every UTF-8
 * input passes through. Ill-formed bytes decode to U+FFFD and never to a surrogate, so Utf8ToUtf16
 * always yields well-formed UTF-16, and Utf16ToUtf8 replaces unpaired surrogates the same way.
 * Utf16Length counts exactly the units Utf8ToUtf16 produces.
 */
#include "klText.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point at Pos and advances Pos. Each maximal ill-formed subsequence (overlong
// forms, surrogates, values above U+10FFFF, stray or cut-short bytes) yields one U+FFFD.
char32_t DecodeUtf8(const std::string& S, size_t& Pos) {
  const auto Byte = [&S](size_t I) { return static_cast<unsigned char>(S[I]); };
  unsigned char Lead = Byte(Pos++);
  if (Lead < 0x80) return Lead;
  int Needed;
  char32_t Cp;
  // These bounds apply to the first continuation byte only: E0 and F0 exclude overlong forms, ED
  // excludes surrogates, F4 stops at U+10FFFF.
  unsigned char Lower = 0x80, Upper = 0xBF;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Needed = 1;
    Cp = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Needed = 2;
    Cp = Lead & 0x0F;
    if (Lead == 0xE0) Lower = 0xA0;
    if (Lead == 0xED) Upper = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Needed = 3;
    Cp = Lead & 0x07;
    if (Lead == 0xF0) Lower = 0x90;
    if (Lead == 0xF4) Upper = 0x8F;
  } else {
    // A continuation byte as lead, C0, C1 or F5 and above: one U+FFFD for that byte alone.
    return kReplacement;
  }
  for (int I = 0; I < Needed; ++I) {
    // A sequence cut off by the end of the text gives one U+FFFD for all the bytes read so far.
    if (Pos >= S.size()) return kReplacement;
    unsigned char B = Byte(Pos);
    if (B < Lower || B > Upper) return kReplacement;  // the offending byte starts the next read
    Lower = 0x80;
    Upper = 0xBF;
    // E2 82 AC builds 2, then 0x82, then 0x20AC.
    Cp = (Cp << 6) | (B & 0x3F);
    ++Pos;
  }
  return Cp;
}

void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Windows-1252 bytes 0x80..0x9F; the five undefined ones keep their C1 control characters.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char32_t Cp1252ToCodePoint(unsigned char B) {
  if (B >= 0x80 && B <= 0x9F) return kCp1252High[B - 0x80];
  return B;
}

char CodePointToCp1252(char32_t Cp) {
  // Code points below 0x80 and from 0xA0 to 0xFF keep their byte; others are searched in
  // kCp1252High.
  if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF)) return static_cast<char>(Cp);
  for (int I = 0; I < 32; ++I)
    if (kCp1252High[I] == Cp) return static_cast<char>(0x80 + I);
  return '?';
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& S) {
  std::u16string Out;
  // Never more units than bytes: a four-byte form gives two units, every other read consumes at
  // least one byte per unit.
  Out.reserve(S.size());
  for (size_t Pos = 0; Pos < S.size();) {
    char32_t Cp = DecodeUtf8(S, Pos);
    // U+1F600 leaves 0xF600, which gives the units D83D and DE00.
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      Out += static_cast<char16_t>(0xD800 + (Cp >> 10));
      Out += static_cast<char16_t>(0xDC00 + (Cp & 0x3FF));
    } else {
      Out += static_cast<char16_t>(Cp);
    }
  }
  return Out;
}

std::string Utf16ToUtf8(const std::u16string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char16_t C = S[I];
    // A high surrogate combines only with a low one right after it; either one alone becomes
    // U+FFFD.
    if (IsHighSurrogate(C) && I + 1 < S.size() && IsLowSurrogate(S[I + 1])) {
      AppendUtf8(Out, 0x10000 + ((static_cast<char32_t>(C) - 0xD800) << 10) + (S[I + 1] - 0xDC00));
      ++I;
    } else if (IsHighSurrogate(C) || IsLowSurrogate(C)) {
      AppendUtf8(Out, kReplacement);
    } else {
      AppendUtf8(Out, C);
    }
  }
  return Out;
}

std::string Cp1252ToUtf8(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (char C : S) AppendUtf8(Out, Cp1252ToCodePoint(static_cast<unsigned char>(C)));
  return Out;
}

std::string Utf8ToCp1252(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t Pos = 0; Pos < S.size();) Out += CodePointToCp1252(DecodeUtf8(S, Pos));
  return Out;
}

size_t Utf16Length(const std::string& Utf8) {
  size_t Length = 0;
  for (size_t Pos = 0; Pos < Utf8.size();) Length += DecodeUtf8(Utf8, Pos) >= 0x10000 ? 2 : 1;
  return Length;
}
