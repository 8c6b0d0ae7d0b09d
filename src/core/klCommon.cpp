/*
 * Text and number helpers with no state: trimming and strict decimal parsing, integer and float
 * formatting for display, case-insensitive replacing and counting, quoted field extraction,
 * file-name cleanup and colour scaling. Number formatting funnels through IntText and GeneralText.
 * Field extraction splits once into spans and then cuts the wanted span out of the
 * separator-terminated copy. Colours are split into three one-byte channels, each moved by a
 * lambda built on the rounding MulDiv and clamped back to 0..255.
 */
#include "klCommon.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "klText.h"

std::string TrimBlanks(const std::string& Text) {
  // Both ends move inward past every byte at or below space; the unsigned cast keeps UTF-8 bytes
  // (0x80 and up) from counting as blanks. An all-blank text ends with First == Last and gives an
  // empty string.
  size_t First = 0, Last = Text.size();
  while (First < Last && static_cast<unsigned char>(Text[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(Text[Last - 1]) <= ' ') --Last;
  return Text.substr(First, Last - First);
}

bool ParseDecimalInt32(const std::string& Text, int32_t& Value) {
  std::string Digits = TrimBlanks(Text);
  // from_chars takes a minus sign but no plus sign.
  if (Digits.size() > 1 && Digits[0] == '+' && Digits[1] != '-') Digits.erase(0, 1);
  const char* End = Digits.data() + Digits.size();
  int32_t Parsed;
  auto [Ptr, Error] = std::from_chars(Digits.data(), End, Parsed, 10);
  // Ptr must reach End, so "12abc" fails; a value outside 32 bits makes from_chars report
  // result_out_of_range. Value is written only on success.
  if (Digits.empty() || Error != std::errc() || Ptr != End) return false;
  Value = Parsed;
  return true;
}

namespace {

constexpr const char* kMinusSign = "\xE2\x88\x92";  // U+2212

std::string IntText(int32_t N, bool Signed, const char* Minus) {
  if (N == 0) return "0";
  // Widened so that the lowest 32-bit value can be negated.
  int64_t Wide = N;
  // Example: N = -2147483648 gives Wide = -2147483648, negated to 2147483648, so Digits is
  // "2147483648".
  std::string Digits = std::to_string(Wide < 0 ? -Wide : Wide);
  if (Wide < 0) return Minus + Digits;
  // Zero returned early, so it never gets a sign.
  return Signed ? "+" + Digits : Digits;
}

// "1.50000000000000" -> "1.5", "2.00000000000000" -> "2"; a text without a point is left alone.
void StripFractionZeros(std::string& Mantissa) {
  if (Mantissa.find('.') == std::string::npos) return;
  // A point is present, so find_last_not_of finds at least the point and End is never npos.
  size_t End = Mantissa.find_last_not_of('0');
  // When only zeros followed the point, the point goes too.
  if (Mantissa[End] == '.') --End;
  Mantissa.erase(End + 1);
}

// "e+20" / "e-05" written the way users read it: "E20" / "E-5".
std::string ExponentText(const std::string& Printf) {
  // atoi reads the sign and drops leading zeros: "+20" gives 20 and "-05" gives -5; to_string
  // writes no plus.
  int Exponent = std::atoi(Printf.c_str());
  return "E" + std::to_string(Exponent);
}

std::string GeneralText(double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  if (X == 0) return "0";  // also -0
  // to_chars, unlike printf, ignores the C locale that a host may have set.
  char Buffer[64];
  // General format with precision 15 chooses fixed or exponent form like printf %.15g; the 64-byte
  // buffer holds any such text, so the result's error code is not checked.
  auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, X, std::chars_format::general, 15);
  std::string Text(Buffer, Result.ptr);
  // Text is split at 'e', and the two parts are rewritten apart: "1.5e+20" becomes "1.5E20".
  size_t E = Text.find('e');
  std::string Mantissa = Text.substr(0, E);
  StripFractionZeros(Mantissa);
  return E == std::string::npos ? Mantissa : Mantissa + ExponentText(Text.substr(E + 1));
}

char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + ('a' - 'A')) : C; }

// Lower-cases ASCII and the two-byte Latin-1 capitals, so byte positions stay those of the input.
std::string LowerSameLength(const std::string& S) {
  std::string Out = S;
  for (size_t I = 0; I < Out.size(); ++I) {
    Out[I] = AsciiLower(Out[I]);
    unsigned char Next = I + 1 < Out.size() ? static_cast<unsigned char>(Out[I + 1]) : 0;
    // 0xC3 followed by 0x80..0x9E is U+00C0..U+00DE; adding 0x20 to the second byte gives the
    // lower-case U+00E0..U+00FE in the same two bytes. 0x97 (U+00D7, the multiplication sign) has
    // no lower case and is skipped. The loop then steps past the rewritten byte.
    if (static_cast<unsigned char>(Out[I]) == 0xC3 && Next >= 0x80 && Next <= 0x9E && Next != 0x97) {
      Out[I + 1] = static_cast<char>(Next + 0x20);
      ++I;
    }
  }
  return Out;
}

// Windows MulDiv: the exact quotient rounded to nearest, halves away from zero.
int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  // A zero divisor gives -1 instead of dividing.
  if (C == 0) return -1;
  // The product of two 32-bit values always fits in 64 bits.
  int64_t N = static_cast<int64_t>(A) * B;
  bool Negative = (N < 0) != (C < 0);
  int64_t AbsN = N < 0 ? -N : N;
  int64_t AbsC = C < 0 ? -static_cast<int64_t>(C) : C;
  // Adding half of |C| before the truncating division rounds the magnitude: MulDiv(5, 1, 2) is (5
  // + 1) / 2 = 3, and MulDiv(-5, 1, 2) is -3.
  int64_t Q = (AbsN + AbsC / 2) / AbsC;
  return static_cast<int32_t>(Negative ? -Q : Q);
}

// Shift 0, 8 or 16 picks the red, green or blue byte of 0x00BBGGRR.
int32_t ChannelOf(uint32_t Color, int Shift) { return static_cast<int32_t>((Color >> Shift) & 0xFF); }

// Clamping keeps a moved channel within its byte, so it never spills into the next channel.
uint32_t ChannelBits(int32_t C, int Shift) { return static_cast<uint32_t>(Clamp(C, 0, 255)) << Shift; }

template <class TMove>
uint32_t MoveChannels(uint32_t Color, TMove Move) {
  uint32_t Out = 0;
  // Only the low three bytes are rebuilt, so the top byte of the result is always 0.
  for (int Shift : {0, 8, 16}) Out |= ChannelBits(Move(ChannelOf(Color, Shift)), Shift);
  return Out;
}

// Byte offset and length of one field within the text it was split from, separator excluded.
struct TFieldSpan {
  size_t Start;
  size_t Length;
};

// Spans of the fields of Text, which ends with Separator.
std::vector<TFieldSpan> SplitFields(const std::string& Text, char Separator, bool PlainQuotes) {
  std::vector<TFieldSpan> Fields;
  size_t Start = 0;
  bool InQuotes = false;
  // A quote toggles a state in which separators belong to the field; with PlainQuotes quotes are
  // ordinary bytes. A field is pushed only when a separator ends it, so text after the last
  // separator is no field.
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '"' && !PlainQuotes) {
      InQuotes = !InQuotes;
    } else if (Text[I] == Separator && !InQuotes) {
      Fields.push_back({Start, I - Start});
      Start = I + 1;
    }
  }
  return Fields;
}

// At most one quote is taken from each end, each end on its own: "\"abc" becomes "abc"; inner
// quotes stay.
std::string Unquote(std::string Field) {
  if (!Field.empty() && Field.front() == '"') Field.erase(0, 1);
  if (!Field.empty() && Field.back() == '"') Field.pop_back();
  return Field;
}

}  // namespace

std::string IntToText(int32_t N, bool Signed) { return IntText(N, Signed, kMinusSign); }

std::string IntToText8(int32_t N, bool Signed) { return IntText(N, Signed, "-"); }

std::string SingleToText(float X, bool Signed, char DecimalSeparator) {
  // The float widens to double exactly, so 15 digits can show its binary value: 0.1f gives
  // "0.100000001490116".
  std::string Text = GeneralText(static_cast<double>(X));
  size_t Point = Text.find('.');
  if (Point != std::string::npos) Text[Point] = DecimalSeparator;
  // NaN, zero and negatives get no plus.
  return (Signed && X > 0) ? "+" + Text : Text;
}

std::string PadLeft(const std::string& Text, const std::string& Fill, int Width) {
  // Fill is added once per missing Utf16Length unit, whatever Fill's own length; a Text at least
  // Width long gets none.
  int64_t Missing = static_cast<int64_t>(Width) - static_cast<int64_t>(Utf16Length(Text));
  std::string Out;
  for (int64_t I = 0; I < Missing; ++I) Out += Fill;
  return Out + Text;
}

int32_t Clamp(int32_t V, int32_t Low, int32_t High) {
  if (V < Low) return Low;
  if (V > High) return High;
  return V;
}

std::string ReplaceText(const std::string& Text, const std::string& Search, const std::string& Replacement,
                        bool IgnoreCase) {
  // An empty Search would match at every position, so the text comes back unchanged.
  if (Search.empty()) return Text;
  // The lowered copies have the same byte length as the inputs, so each hit offset also indexes
  // Text, whose original bytes are copied out.
  const std::string Haystack = IgnoreCase ? LowerSameLength(Text) : Text;
  const std::string Needle = IgnoreCase ? LowerSameLength(Search) : Search;
  std::string Out;
  size_t From = 0;
  // The search resumes after each hit, so matches never overlap: replacing "aa" in "aaa" gives
  // Replacement followed by "a".
  for (size_t Hit = Haystack.find(Needle); Hit != std::string::npos; Hit = Haystack.find(Needle, From)) {
    Out.append(Text, From, Hit - From);
    Out += Replacement;
    From = Hit + Needle.size();
  }
  Out.append(Text, From, std::string::npos);
  return Out;
}

int CountOccurrences(const std::string& Search, const std::string& Text) {
  if (Search.empty()) return 0;
  int Count = 0;
  // Non-overlapping count: "aa" occurs once in "aaa".
  for (size_t Hit = Text.find(Search); Hit != std::string::npos; Hit = Text.find(Search, Hit + Search.size()))
    ++Count;
  return Count;
}

std::string FieldOfText(const std::string& Text, int FieldNumber, char Separator, bool PlainQuotes, bool ToEnd) {
  std::string Full = Text;
  // SplitFields emits only separator-ended fields, so one is appended when missing; an empty Text
  // becomes one empty field.
  if (Full.empty() || Full.back() != Separator) Full += Separator;
  std::vector<TFieldSpan> Fields = SplitFields(Full, Separator, PlainQuotes);
  // Field numbers start at 1; 0, negatives or numbers past the last field give "".
  if (FieldNumber < 1 || static_cast<size_t>(FieldNumber) > Fields.size()) return "";
  const TFieldSpan& Field = Fields[static_cast<size_t>(FieldNumber - 1)];
  // The rest of the text from this field on, without the final separator, keeping quotes and inner
  // separators: field 2 of "a,b,c" gives "b,c".
  if (ToEnd) return Full.substr(Field.Start, Full.size() - 1 - Field.Start);
  std::string Result = Full.substr(Field.Start, Field.Length);
  return PlainQuotes ? Result : Unquote(Result);
}

std::string SafeFileName(const std::string& Text) {
  std::string Out = Text;
  // Each byte is tested alone; UTF-8 multibyte bytes are 0x80 or above and never match.
  for (char& C : Out)
    if (std::string_view("\\/:*?\"<>|").find(C) != std::string_view::npos) C = '_';
  return Out;
}

std::string FileBaseName(const std::string& Path) {
  // Only the part after the last delimiter is searched for a dot: "a.b/c" gives "c", "x.tar.gz"
  // gives "x.tar".
  size_t Delimiter = Path.find_last_of("\\/:");
  std::string Name = Delimiter == std::string::npos ? Path : Path.substr(Delimiter + 1);
  size_t Dot = Name.rfind('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

uint32_t DarkenColor(uint32_t Color, int Percent) {
  // Each channel loses Percent of itself: 200 at 25 percent becomes 200 - 50 = 150.
  return MoveChannels(Color, [Percent](int32_t C) { return C - MulDiv(C, Percent, 100); });
}

uint32_t LightenColor(uint32_t Color, int Percent) {
  // Each channel gains Percent of its distance to 255: 100 at 50 percent becomes 100 + MulDiv(155,
  // 50, 100) = 100 + 78 = 178.
  return MoveChannels(Color, [Percent](int32_t C) { return C + MulDiv(255 - C, Percent, 100); });
}
