// The container of one stored state, as host chunks and preset files hold it:
// the name "mest", the body length (32-bit little-endian), the body.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Short-lived: one per save or load. [any]
class TMemoryStreamChunk {
public:
  std::vector<uint8_t> Body;

  std::vector<uint8_t> SaveToBytes() const;
  // Raises "Invalid chunk name" or "Stream read error" and then leaves Body as it was.
  // Bytes after the body are ignored.
  void LoadFromBytes(const uint8_t* Data, size_t Size);
};
