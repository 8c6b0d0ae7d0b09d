/*
 * Writes and reads one "mest" chunk: four name bytes, the body length as four little-endian bytes,
 * then the body. Loading checks name, header size and length against Size before it touches Body,
 * so a failed load leaves Body unchanged.
 */
#include "klMemoryStreamChunk.h"

#include <cstring>
#include <limits>

#include "klCommon.h"

namespace {

const uint8_t kChunkName[4] = {'m', 'e', 's', 't'};
constexpr size_t kHeaderSize = 8;

}  // namespace

std::vector<uint8_t> TMemoryStreamChunk::SaveToBytes() const {
  // A body whose length does not fit the field could only be stored cut short.
  if (static_cast<uint64_t>(Body.size()) > std::numeric_limits<uint32_t>::max())
    throw EklError("Stream write error");
  std::vector<uint8_t> Bytes(std::begin(kChunkName), std::end(kChunkName));
  for (int I = 0; I < 4; ++I) Bytes.push_back(static_cast<uint8_t>(Body.size() >> (8 * I)));
  Bytes.insert(Bytes.end(), Body.begin(), Body.end());
  return Bytes;
}

void TMemoryStreamChunk::LoadFromBytes(const uint8_t* Data, size_t Size) {
  // Fewer than four bytes is a read error; a wrong name is reported before a missing length field.
  if (Data == nullptr || Size < sizeof kChunkName) throw EklError("Stream read error");
  if (std::memcmp(Data, kChunkName, sizeof kChunkName) != 0) throw EklError("Invalid chunk name");
  if (Size < kHeaderSize) throw EklError("Stream read error");
  uint64_t Length = 0;
  // Reading bytes 7 down to 4 rebuilds the little-endian length in 64 bits, so the check against
  // Size cannot overflow.
  for (int I = 7; I >= 4; --I) Length = (Length << 8) | Data[I];
  if (Length > static_cast<uint64_t>(Size - kHeaderSize)) throw EklError("Stream read error");
  // Body changes only here, once every check has passed.
  Body.assign(Data + kHeaderSize, Data + kHeaderSize + static_cast<size_t>(Length));
}
