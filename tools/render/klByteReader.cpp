/*
 * Reads big-endian integers, text and variable-length numbers from a clamped byte range. Each read
 * first asks Need for its byte count, so a short range throws EMidiFileError naming the range and
 * position instead of reading past it.
 */
#include "klByteReader.h"

TByteReader::TByteReader(const std::vector<uint8_t>& Data, size_t Begin, size_t End, std::string What)
    : FData(Data), FPos(Begin), FEnd(End < Data.size() ? End : Data.size()), FWhat(std::move(What)) {
  // With End clamped to the buffer and Begin clamped to End, Remaining never wraps below zero:
  // Begin 10 and End 5 give an empty range.
  if (FPos > FEnd) FPos = FEnd;
}

void TByteReader::Need(size_t Count) const {
  if (Count > Remaining())
    throw EMidiFileError(FWhat + " ends in the middle of an item (at byte " + std::to_string(FPos) + ")");
}

uint8_t TByteReader::Peek() const {
  Need(1);
  return FData[FPos];
}

uint8_t TByteReader::ReadByte() {
  Need(1);
  return FData[FPos++];
}

uint16_t TByteReader::ReadBigEndian16() {
  Need(2);
  const uint16_t V = static_cast<uint16_t>((FData[FPos] << 8) | FData[FPos + 1]);
  FPos += 2;
  return V;
}

uint32_t TByteReader::ReadBigEndian32() {
  Need(4);
  uint32_t V = 0;
  for (int i = 0; i < 4; ++i) V = (V << 8) | FData[FPos++];
  return V;
}

std::string TByteReader::ReadText(size_t Count) {
  Need(Count);
  std::string S(FData.begin() + static_cast<std::ptrdiff_t>(FPos),
                FData.begin() + static_cast<std::ptrdiff_t>(FPos + Count));
  FPos += Count;
  return S;
}

uint32_t TByteReader::ReadVarLen() {
  const size_t Start = FPos;
  uint32_t V = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t B = ReadByte();
    // Seven bits per byte, and a set high bit means more bytes follow: bytes 0x81 0x00 give 128.
    V = (V << 7) | (B & 0x7F);
    if ((B & 0x80) == 0) return V;
  }
  throw EMidiFileError(FWhat + " has a variable-length number longer than four bytes (at byte " +
                       std::to_string(Start) + ")");
}

void TByteReader::Skip(size_t Count) {
  Need(Count);
  FPos += Count;
}
