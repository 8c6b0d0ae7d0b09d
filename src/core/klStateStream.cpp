/*
 * Converts values to and from the tagged byte stream declared in the header. TStateWriter appends
 * a one-byte tag and then a little-endian payload, choosing the narrowest integer tag and a text
 * tag by size. TStateReader checks every access against the buffer with Require and reads a whole
 * value at a position past FPos. It moves FPos only once that succeeds, so a throw leaves the
 * position unchanged. Reals travel as 10-byte extended values built from double bits alone, and
 * text stays UTF-8 after passing through klText's conversions.
 */
#include "klStateStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "klCommon.h"

namespace {

// Read errors mean running past the data or an oversized length, the format error a wrong
// signature, value errors an unexpected tag.
const char* const kReadError = "Stream read error";
const char* const kWriteError = "Stream write error";
const char* const kFormatError = "Invalid stream format";
const char* const kValueError = "Invalid property value";
const uint8_t kSignature[4] = {'T', 'P', 'F', '0'};

// ---- Extended reals ----

constexpr uint64_t kIntegerBit = 0x8000000000000000ULL;  // explicit leading bit of an extended
// Bit 62 is the top fraction bit below the explicit leading bit; with the leading bit and the
// maximum exponent it marks a quiet NaN.
constexpr uint64_t kExtendedQuietBit = 1ULL << 62;
constexpr uint64_t kSignBit = 0x8000000000000000ULL;
constexpr uint64_t kDoubleFraction = (1ULL << 52) - 1;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000ULL;
constexpr uint64_t kDoubleQuietBit = 1ULL << 51;
constexpr int kDoubleBias = 1023;
constexpr int kDoubleMaxExponent = 0x7FF;
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxExponent = 0x7FFF;
constexpr int kWidening = 11;  // fraction bits an extended has beyond a double

uint64_t DoubleBits(double X) {
  uint64_t Bits;
  std::memcpy(&Bits, &X, sizeof Bits);
  return Bits;
}

// Signalling NaNs come out quiet on every build, as the i386 return path makes them anyway.
double BitsToDouble(uint64_t Bits) {
  if ((Bits & kDoubleInfinity) == kDoubleInfinity && (Bits & kDoubleFraction) != 0) Bits |= kDoubleQuietBit;
  double X;
  std::memcpy(&X, &Bits, sizeof X);
  return X;
}

// Callers pass a nonzero V; countl_zero(0) is 64, which would give -1.
int HighestBit(uint64_t V) { return 63 - std::countl_zero(V); }

std::array<uint8_t, 10> PackExtended(bool Negative, int Exponent, uint64_t Significand) {
  std::array<uint8_t, 10> Bytes{};
  for (int I = 0; I < 8; ++I) Bytes[I] = static_cast<uint8_t>(Significand >> (8 * I));
  const unsigned SignAndExponent = static_cast<unsigned>(Exponent) | (Negative ? 0x8000u : 0u);
  Bytes[8] = static_cast<uint8_t>(SignAndExponent);
  Bytes[9] = static_cast<uint8_t>(SignAndExponent >> 8);
  return Bytes;
}

// X / 2^Shift rounded to nearest, ties to even.
uint64_t ShiftRightRounded(uint64_t X, int Shift) {
  if (Shift <= 0) return X;
  // X / 2^65 is below one half for any 64-bit X, so it rounds to zero.
  if (Shift > 64) return 0;
  // Shifting a 64-bit value by 64 is undefined, so that case is split out: all of X is Rest and
  // Half is the top bit.
  const uint64_t Kept = Shift == 64 ? 0 : X >> Shift;
  const uint64_t Rest = Shift == 64 ? X : X & ((1ULL << Shift) - 1);
  const uint64_t Half = 1ULL << (Shift - 1);
  // X = 11, Shift = 2: Kept 2, Rest 3 > Half 2, result 3 (2.75). X = 10: Rest equals Half and Kept
  // is even, result 2 (2.5 to even).
  return (Rest > Half || (Rest == Half && (Kept & 1))) ? Kept + 1 : Kept;
}

// Infinity or NaN; a NaN keeps the top of its payload and comes out quiet, as from the x87.
uint64_t SpecialDoubleBits(uint64_t Significand) {
  const uint64_t Fraction = Significand & ~kIntegerBit;
  if (Fraction == 0) return kDoubleInfinity;
  // Shifting by 11 puts fraction bit 62 on double bit 51, the quiet bit, and drops the lowest 11
  // payload bits.
  return kDoubleInfinity | kDoubleQuietBit | (Fraction >> kWidening);
}

// Value = Significand * 2^(Exponent - bias - 63); denormal extendeds scale like exponent 1, and
// an unnormal (leading bit clear) is taken for the value its bits describe.
uint64_t FiniteDoubleBits(int Exponent, uint64_t Significand) {
  const int Top = HighestBit(Significand);
  const int Leading = std::max(Exponent, 1) - kExtendedBias - 63 + Top;  // exponent of the leading 1
  if (Leading > kDoubleBias) return kDoubleInfinity;
  // Moves the leading 1 to bit 63, so unnormals and denormal extendeds round like normal ones.
  const uint64_t Normalized = Significand << (63 - Top);
  // Extended 1.0 gives Top 63 and Leading 0; Normalized rounds to 2^52, and 1022 << 52 plus that
  // is 1023 << 52, the bits of 1.0. At Leading 1023 a rounding carry reaches field 2047 with zero
  // fraction, which is infinity.
  if (Leading >= 1 - kDoubleBias) {
    // The rounded significand brings its implicit bit, and any carry, into the exponent field.
    return (static_cast<uint64_t>(Leading + kDoubleBias - 1) << 52) + ShiftRightRounded(Normalized, kWidening);
  }
  // A count of 2^-1074 units; rounding up to 2^52 yields the least normal double by itself.
  return ShiftRightRounded(Normalized, 63 - (Leading + kDoubleBias + 51));
}

// ---- Text ----

bool HasHighByte(const std::string& S) {
  return std::any_of(S.begin(), S.end(), [](char C) { return static_cast<uint8_t>(C) >= 0x80; });
}

// Ill-formed UTF-8 must neither come in from a damaged file nor be stored; the round trip turns
// each bad sequence into U+FFFD.
std::string ValidUtf8(const std::string& S) { return HasHighByte(S) ? Utf16ToUtf8(Utf8ToUtf16(S)) : S; }

// ---- Integer tags ----

struct TIntegerTag {
  TValueType Tag;
  int Size;
};

// vaInt64 is listed so that ReadFloat takes 8-byte integers; ReadInteger turns it away by its
// size.
constexpr TIntegerTag kIntegerTags[] = {{vaInt8, 1}, {vaInt16, 2}, {vaInt32, 4}, {vaInt64, 8}};

// Payload size of an integer tag, 0 for any other tag.
int IntegerSize(TValueType Tag) {
  for (const TIntegerTag& Row : kIntegerTags)
    if (Row.Tag == Tag) return Row.Size;
  return 0;
}

// ByteCount 1 with V = 0xFF: Unused is 56, and the arithmetic shift back gives -1.
int64_t SignExtend(uint64_t V, int ByteCount) {
  const int Unused = 64 - 8 * ByteCount;
  return static_cast<int64_t>(V << Unused) >> Unused;
}

}  // namespace

std::array<uint8_t, 10> DoubleToExtended(double X) {
  const uint64_t Bits = DoubleBits(X);
  const bool Negative = (Bits & kSignBit) != 0;
  const int Exponent = static_cast<int>((Bits >> 52) & kDoubleMaxExponent);
  const uint64_t Fraction = Bits & kDoubleFraction;
  // The NaN payload moves up 11 bits under the leading bit and the quiet bit is set, so a
  // signalling NaN is written quiet.
  if (Exponent == kDoubleMaxExponent && Fraction != 0)
    return PackExtended(Negative, kExtendedMaxExponent, kIntegerBit | kExtendedQuietBit | (Fraction << kWidening));
  if (Exponent == kDoubleMaxExponent) return PackExtended(Negative, kExtendedMaxExponent, kIntegerBit);
  // A normal double fits with 11 zero bits below its fraction, so nothing rounds here.
  if (Exponent != 0)
    return PackExtended(Negative, Exponent - kDoubleBias + kExtendedBias, kIntegerBit | (Fraction << kWidening));
  if (Fraction == 0) return PackExtended(Negative, 0, 0);
  // Double denormals are normal numbers in the wider exponent range.
  const int Top = HighestBit(Fraction);
  // The least denormal, Fraction 1: Top 0, exponent 16383 - 1023 - 51 = 15309, significand 2^63,
  // that is 2^(15309 - 16383) = 2^-1074.
  return PackExtended(Negative, kExtendedBias - kDoubleBias - 51 + Top, Fraction << (63 - Top));
}

double ExtendedToDouble(const uint8_t* Bytes) {
  uint64_t Significand = 0;
  for (int I = 7; I >= 0; --I) Significand = (Significand << 8) | Bytes[I];
  const unsigned SignAndExponent = Bytes[8] | (static_cast<unsigned>(Bytes[9]) << 8);
  const uint64_t Sign = (SignAndExponent & 0x8000u) != 0 ? kSignBit : 0;
  const int Exponent = static_cast<int>(SignAndExponent & 0x7FFFu);
  if (Exponent == kExtendedMaxExponent) return BitsToDouble(Sign | SpecialDoubleBits(Significand));
  // A zero significand gives a signed zero for any exponent below the maximum, and keeps
  // HighestBit's argument nonzero.
  if (Significand == 0) return BitsToDouble(Sign);
  return BitsToDouble(Sign | FiniteDoubleBits(Exponent, Significand));
}

// ---- TStateWriter ----

TStateWriter::TStateWriter(std::vector<uint8_t>& Out) : FOut(Out) {}

void TStateWriter::WriteSignature() { FOut.insert(FOut.end(), std::begin(kSignature), std::end(kSignature)); }

void TStateWriter::WriteListBegin() { WriteByte(vaList); }

void TStateWriter::WriteListEnd() { WriteByte(vaNull); }

void TStateWriter::WriteInteger(int32_t V) {
  // 200 is outside -128..127 but fits 16 bits, so it goes out as vaInt16 and the bytes C8 00.
  if (V >= INT8_MIN && V <= INT8_MAX) {
    WriteByte(vaInt8);
    WriteLE(static_cast<uint32_t>(V), 1);
  } else if (V >= INT16_MIN && V <= INT16_MAX) {
    WriteByte(vaInt16);
    WriteLE(static_cast<uint32_t>(V), 2);
  } else {
    WriteByte(vaInt32);
    WriteLE(static_cast<uint32_t>(V), 4);
  }
}

// Always the 10-byte form; the reader also takes vaDouble and integer tags.
void TStateWriter::WriteFloat(double V) {
  WriteByte(vaExtended);
  const std::array<uint8_t, 10> Bytes = DoubleToExtended(V);
  FOut.insert(FOut.end(), Bytes.begin(), Bytes.end());
}

void TStateWriter::WriteString(const std::string& Utf8) {
  const std::string Text = ValidUtf8(Utf8);
  // é (2 bytes, 1 unit) goes wide, aé (3 bytes, 2 units) goes as vaUTF8String, ab as vaString. The
  // empty string meets 0 >= 0 and is written as a zero-length vaWString.
  if (Text.size() >= 2 * Utf16Length(Text)) {
    WriteWideString(Text);
  } else if (HasHighByte(Text)) {
    WriteByte(vaUTF8String);
    WriteLength32(Text.size());
    WriteBytes(Text);
  } else if (Text.size() <= 255) {
    WriteByte(vaString);
    WriteByte(static_cast<uint8_t>(Text.size()));
    WriteBytes(Text);
  } else {
    WriteByte(vaLString);
    WriteLength32(Text.size());
    WriteBytes(Text);
  }
}

void TStateWriter::WriteByte(uint8_t B) { FOut.push_back(B); }

void TStateWriter::WriteLE(uint64_t V, int ByteCount) {
  for (int I = 0; I < ByteCount; ++I) FOut.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// A length that does not fit its field would silently corrupt everything after it.
void TStateWriter::WriteLength32(size_t N) {
  if (static_cast<uint64_t>(N) > std::numeric_limits<uint32_t>::max()) throw EklError(kWriteError);
  WriteLE(N, 4);
}

void TStateWriter::WriteBytes(const std::string& Bytes) { FOut.insert(FOut.end(), Bytes.begin(), Bytes.end()); }

void TStateWriter::WriteWideString(const std::string& Utf8) {
  const std::u16string Units = Utf8ToUtf16(Utf8);
  WriteByte(vaWString);
  WriteLength32(Units.size());
  // Utf16Length, used in WriteString's choice, counts the same units Utf8ToUtf16 produces here.
  for (char16_t Unit : Units) WriteLE(Unit, 2);
}

// ---- TStateReader ----

TStateReader::TStateReader(const uint8_t* Data, size_t Size, std::string (*Decode8Bit)(const std::string&))
    : FData(Data), FSize(Data != nullptr ? Size : 0), FDecode8Bit(Decode8Bit != nullptr ? Decode8Bit : &Cp1252ToUtf8) {}

void TStateReader::ReadSignature() {
  // Checked first, so a short buffer raises a read error, not a format error.
  Require(FPos, sizeof kSignature);
  if (std::memcmp(FData + FPos, kSignature, sizeof kSignature) != 0) throw EklError(kFormatError);
  FPos += sizeof kSignature;
}

TValueType TStateReader::NextValue() const {
  Require(FPos, 1);
  return static_cast<TValueType>(FData[FPos]);
}

// At the end of the data this raises rather than returning true, so a cut-off list never looks
// complete.
bool TStateReader::EndOfList() const { return NextValue() == vaNull; }

void TStateReader::ReadListBegin() { ExpectValue(vaList); }

void TStateReader::ReadListEnd() { ExpectValue(vaNull); }

int32_t TStateReader::ReadInteger() {
  const TValueType Tag = NextValue();
  const int Size = IntegerSize(Tag);
  // Only the 1-, 2- and 4-byte tags fit int32_t; vaInt64 and every other tag raise with FPos
  // unchanged.
  if (Size == 0 || Size > 4) throw EklError(kValueError);
  const int32_t Value = static_cast<int32_t>(SignExtend(PeekLE(FPos + 1, Size), Size));
  FPos += 1 + static_cast<size_t>(Size);
  return Value;
}

double TStateReader::ReadFloat() {
  size_t Next;
  const double Value = PeekFloatPayload(NextValue(), FPos + 1, Next);
  FPos = Next;
  return Value;
}

std::string TStateReader::ReadString() {
  size_t Next;
  std::string Text = PeekText(NextValue(), FPos + 1, Next);
  FPos = Next;
  return Text;
}

size_t TStateReader::Position() const { return FPos; }

// Written so that no length field, however large, can make Pos + Count wrap around.
void TStateReader::Require(size_t Pos, uint64_t Count) const {
  // Testing Pos > FSize first keeps FSize - Pos from wrapping.
  if (Pos > FSize || Count > static_cast<uint64_t>(FSize - Pos)) throw EklError(kReadError);
}

uint64_t TStateReader::PeekLE(size_t Pos, int ByteCount) const {
  Require(Pos, static_cast<uint64_t>(ByteCount));
  uint64_t V = 0;
  // Built from the highest byte down, so the byte at Pos is the least significant.
  for (int I = ByteCount - 1; I >= 0; --I) V = (V << 8) | FData[Pos + static_cast<size_t>(I)];
  return V;
}

std::string TStateReader::PeekBytes(size_t Pos, uint64_t Count) const {
  Require(Pos, Count);
  // Returns before touching FData, which may be null when Size is zero.
  if (Count == 0) return {};
  return std::string(reinterpret_cast<const char*>(FData + Pos), static_cast<size_t>(Count));
}

void TStateReader::ExpectValue(TValueType Expected) {
  if (NextValue() != Expected) throw EklError(kValueError);
  ++FPos;
}

double TStateReader::PeekFloatPayload(TValueType Tag, size_t Pos, size_t& Next) const {
  // Integer tags become doubles; beyond 2^53 the conversion rounds.
  if (const int Size = IntegerSize(Tag); Size != 0) {
    Next = Pos + static_cast<size_t>(Size);
    return static_cast<double>(SignExtend(PeekLE(Pos, Size), Size));
  }
  if (Tag == vaDouble) {
    Next = Pos + 8;
    return BitsToDouble(PeekLE(Pos, 8));
  }
  if (Tag != vaExtended) throw EklError(kValueError);
  // ExtendedToDouble reads its ten bytes unchecked, so they are required here.
  Require(Pos, 10);
  Next = Pos + 10;
  return ExtendedToDouble(FData + Pos);
}

std::string TStateReader::PeekText(TValueType Tag, size_t Pos, size_t& Next) const {
  if (Tag == vaWString) return PeekWideText(Pos, Next);
  if (Tag != vaString && Tag != vaLString && Tag != vaUTF8String) throw EklError(kValueError);
  const int LengthSize = Tag == vaString ? 1 : 4;
  // A length beyond the remaining data makes PeekBytes raise before any copy.
  std::string Bytes = PeekBytes(Pos + static_cast<size_t>(LengthSize), PeekLE(Pos, LengthSize));
  Next = Pos + static_cast<size_t>(LengthSize) + Bytes.size();
  return Tag == vaUTF8String ? ValidUtf8(Bytes) : FDecode8Bit(Bytes);
}

std::string TStateReader::PeekWideText(size_t Pos, size_t& Next) const {
  const uint64_t Count = PeekLE(Pos, 4);
  // Count is below 2^32, so 2 * Count cannot wrap, and PeekLE has just checked that Pos + 4 is in
  // range.
  Require(Pos + 4, 2 * Count);
  std::u16string Units(static_cast<size_t>(Count), u'\0');
  for (size_t I = 0; I < Units.size(); ++I) Units[I] = static_cast<char16_t>(PeekLE(Pos + 4 + 2 * I, 2));
  Next = Pos + 4 + 2 * Units.size();
  // Unpaired surrogates from the stream become U+FFFD.
  return Utf16ToUtf8(Units);
}
