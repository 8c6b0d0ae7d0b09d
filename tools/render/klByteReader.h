// A bounds-checked cursor over a byte buffer: every read past the end throws instead of reading on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EMidiFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TByteReader {
public:
  // Bytes [Begin, End) of Data; Data must outlive the reader. What names the range in error messages.
  TByteReader(const std::vector<uint8_t>& Data, size_t Begin, size_t End, std::string What);

  bool AtEnd() const { return FPos >= FEnd; }
  size_t Position() const { return FPos; }
  size_t Remaining() const { return FEnd - FPos; }

  uint8_t Peek() const;
  uint8_t ReadByte();
  uint16_t ReadBigEndian16();
  uint32_t ReadBigEndian32();
  std::string ReadText(size_t Count);
  // The file format's variable-length quantity: at most four bytes, seven bits each.
  uint32_t ReadVarLen();
  void Skip(size_t Count);

private:
  void Need(size_t Count) const;

  const std::vector<uint8_t>& FData;
  size_t FPos;
  size_t FEnd;
  std::string FWhat;
};
