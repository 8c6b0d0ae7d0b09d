// The tagged value stream of a stored state: the byte format of the classic streamed-component
// writer and reader, so that states written by every build and by older versions read alike.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "klText.h"

enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaLString = 0x0C,
  vaWString = 0x12,
  vaInt64 = 0x13,
  vaUTF8String = 0x14,
  vaDouble = 0x15
};

// 10-byte x87 extended real from/to the bits of a double, so every build writes the same bytes
// without long double. Both directions are exact for every double; NaNs come out quiet.
std::array<uint8_t, 10> DoubleToExtended(double X);
// Rounds to nearest-even; out of range gives +-inf, or 0 or a double denormal; NaN stays NaN.
double ExtendedToDouble(const uint8_t* Bytes);

// Appends values to a byte vector. [any]
class TStateWriter {
public:
  explicit TStateWriter(std::vector<uint8_t>& Out);

  void WriteSignature();
  void WriteListBegin();
  void WriteListEnd();
  // The smallest of vaInt8, vaInt16, vaInt32 that holds V.
  void WriteInteger(int32_t V);
  void WriteFloat(double V);
  // Text in UTF-8, stored as vaWString, vaUTF8String, vaString or vaLString, whichever is
  // shortest in the order the classic writer chose.
  void WriteString(const std::string& Utf8);

private:
  void WriteByte(uint8_t B);
  void WriteLE(uint64_t V, int ByteCount);
  void WriteLength32(size_t N);
  void WriteBytes(const std::string& Bytes);
  void WriteWideString(const std::string& Utf8);

  std::vector<uint8_t>& FOut;
};

// Reads values from bytes it does not own. A failed read raises EklError and consumes nothing.
// [any]
class TStateReader {
public:
  // Decode8Bit turns vaString/vaLString bytes (the 8-bit code page) into UTF-8.
  TStateReader(const uint8_t* Data, size_t Size,
               std::string (*Decode8Bit)(const std::string&) = &Cp1252ToUtf8);

  // Raises "Invalid stream format" unless the next four bytes are "TPF0".
  void ReadSignature();
  // The next tag, not taken.
  TValueType NextValue() const;
  bool EndOfList() const;
  void ReadListBegin();
  void ReadListEnd();
  int32_t ReadInteger();
  double ReadFloat();
  std::string ReadString();
  size_t Position() const;
  bool AtEnd() const { return FPos >= FSize; }  // nothing left to read

private:
  void Require(size_t Pos, uint64_t Count) const;
  uint64_t PeekLE(size_t Pos, int ByteCount) const;
  std::string PeekBytes(size_t Pos, uint64_t Count) const;
  void ExpectValue(TValueType Expected);
  double PeekFloatPayload(TValueType Tag, size_t Pos, size_t& Next) const;
  std::string PeekText(TValueType Tag, size_t Pos, size_t& Next) const;
  std::string PeekWideText(size_t Pos, size_t& Next) const;

  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
  std::string (*FDecode8Bit)(const std::string&);
};
