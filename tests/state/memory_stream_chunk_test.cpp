// The "mest" container around a state body.
#include <gtest/gtest.h>

#include "klCommon.h"
#include "klMemoryStreamChunk.h"
#include "state/StateBytes.h"

namespace {

// The saved form is the four name bytes, the body length as a 32-bit little-endian number, then
// the body. A 300-byte body has length 0x12C, written "2C 01 00 00", for 8 + 300 = 308 bytes in
// all.
TEST(MemoryStreamChunk, SavesNameLengthAndBody) {
  TMemoryStreamChunk Chunk;
  Chunk.Body = Bytes("54 50 46 30 01");
  EXPECT_EQ(Hex(Chunk.SaveToBytes()), "6D 65 73 74 05 00 00 00 54 50 46 30 01");
  Chunk.Body.assign(300, 0xAB);
  const std::vector<uint8_t> Saved = Chunk.SaveToBytes();
  EXPECT_EQ(Hex(std::vector<uint8_t>(Saved.begin(), Saved.begin() + 8)), "6D 65 73 74 2C 01 00 00");
  EXPECT_EQ(Saved.size(), 308u);
}

struct TLoadRow {
  const char* Name;
  const char* Bytes;
  const char* Body;
};

// Bytes past the stated length are left out of the body.
const TLoadRow kLoadRows[] = {
    {"body", "6D 65 73 74 03 00 00 00 01 02 03", "01 02 03"},
    {"empty body", "6D 65 73 74 00 00 00 00", ""},
    {"bytes after the body", "6D 65 73 74 02 00 00 00 AA BB CC", "AA BB"},
};

TEST(MemoryStreamChunk, LoadsTheBodyItsLengthNames) {
  for (const TLoadRow& Row : kLoadRows) {
    SCOPED_TRACE(Row.Name);
    const std::vector<uint8_t> In = Bytes(Row.Bytes);
    TMemoryStreamChunk Chunk;
    Chunk.LoadFromBytes(In.data(), In.size());
    EXPECT_EQ(Hex(Chunk.Body), Row.Body);
  }
}

TEST(MemoryStreamChunk, RoundTrip) {
  TMemoryStreamChunk Saved;
  for (int I = 0; I < 1000; ++I) Saved.Body.push_back(static_cast<uint8_t>(I * 7));
  const std::vector<uint8_t> Bytes = Saved.SaveToBytes();
  TMemoryStreamChunk Loaded;
  Loaded.LoadFromBytes(Bytes.data(), Bytes.size());
  EXPECT_EQ(Loaded.Body, Saved.Body);
  // Saving a loaded chunk again reproduces the original bytes exactly.
  EXPECT_EQ(Loaded.SaveToBytes(), Bytes);
}

struct TFailureRow {
  const char* Name;
  const char* Bytes;
  const char* Message;
};

// The name compare is case-sensitive. A stream that ends anywhere before the stated body length is
// a read error, including a length of 0xFFFFFFFF with one byte behind it.
const TFailureRow kFailureRows[] = {
    {"other name", "6D 65 73 75 00 00 00 00", "Invalid chunk name"},
    {"name in capitals", "4D 45 53 54 00 00 00 00", "Invalid chunk name"},
    {"nothing", "", "Stream read error"},
    {"cut name", "6D 65 73", "Stream read error"},
    {"cut length", "6D 65 73 74 01 00", "Stream read error"},
    {"body shorter than its length", "6D 65 73 74 04 00 00 00 01 02 03", "Stream read error"},
    {"huge length", "6D 65 73 74 FF FF FF FF 01", "Stream read error"},
};

TEST(MemoryStreamChunk, FailedLoadKeepsTheBody) {
  for (const TFailureRow& Row : kFailureRows) {
    SCOPED_TRACE(Row.Name);
    const std::vector<uint8_t> In = Bytes(Row.Bytes);
    TMemoryStreamChunk Chunk;
    // The body is preset so that a failed load which touched it would show.
    Chunk.Body = {9};
    try {
      Chunk.LoadFromBytes(In.data(), In.size());
      ADD_FAILURE() << "no error";
    } catch (const EklError& E) {
      // The exact message text is compared, so rewording an error breaks these rows.
      EXPECT_STREQ(E.what(), Row.Message);
    }
    EXPECT_EQ(Chunk.Body, std::vector<uint8_t>{9});
  }
}

}  // namespace
