#include "klStateCheck.h"

#include <exception>

#include "klMemoryStreamChunk.h"
#include "klStateStream.h"

namespace {

// A program chunk shorter than this is no state: the module leaves such a chunk unread.
constexpr size_t kShortestChunk = 9;

// One value of the plug-in section, lists walked without recursion (a hostile chunk may nest deep).
void SkipValue(TStateReader& R) {
  int Depth = 0;
  do {
    switch (R.NextValue()) {
      case vaList: R.ReadListBegin(), ++Depth; break;
      case vaNull:
        if (Depth == 0) throw std::exception();
        R.ReadListEnd(), --Depth;
        break;
      case vaInt8: case vaInt16: case vaInt32: R.ReadInteger(); break;
      case vaExtended: case vaDouble: R.ReadFloat(); break;
      default: R.ReadString(); break;  // raises for anything but text
    }
  } while (Depth > 0);
}

void ReadStream(TStateReader& R) {
  R.ReadSignature();
  R.ReadListBegin();
  for (int i = 0; i < 4; ++i) R.ReadString();  // version, preset name and two more texts
  R.ReadListEnd();
  R.ReadListBegin();
  while (!R.EndOfList()) SkipValue(R);
  R.ReadListEnd();
  if (R.NextValue() == vaNull) return;
  R.ReadListBegin();  // the controller bindings: parameter name and controller number
  while (!R.EndOfList()) {
    R.ReadListBegin();
    R.ReadString();
    R.ReadInteger();
    R.ReadListEnd();
  }
  R.ReadListEnd();
}

}  // namespace

bool StateCanBeRead(const uint8_t* Data, size_t Size) {
  if (!Data || Size < kShortestChunk) return false;
  try {
    TMemoryStreamChunk Chunk;
    Chunk.LoadFromBytes(Data, Size);
    TStateReader R(Chunk.Body.data(), Chunk.Body.size());
    ReadStream(R);
    return true;
  } catch (...) {
    return false;
  }
}
