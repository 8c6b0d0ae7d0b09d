// The tagged value stream: the bytes each value is written as, and reading them back.
#include <gtest/gtest.h>

#include <functional>

#include "klCommon.h"
#include "klStateStream.h"
#include "state/StateBytes.h"

namespace {

// Runs the callback on a writer that appends to a fresh vector and returns what it wrote.
std::vector<uint8_t> Written(const std::function<void(TStateWriter&)>& Write) {
  std::vector<uint8_t> Out;
  TStateWriter Writer(Out);
  Write(Writer);
  return Out;
}

struct TIntegerRow {
  int32_t Value;
  const char* Bytes;
};

// Tag 02 takes a signed byte, 03 a 16-bit value and 04 a 32-bit value, all little-endian; the
// smallest one that holds the value is used. For example, 128 exceeds the int8 range, so it
// becomes "03 80 00", and -129 is 0xFF7F, written "7F FF".
const TIntegerRow kIntegerRows[] = {
    {0, "02 00"},
    {74, "02 4A"},
    {127, "02 7F"},
    {-128, "02 80"},
    {128, "03 80 00"},
    {-129, "03 7F FF"},
    {32767, "03 FF 7F"},
    {-32768, "03 00 80"},
    {32768, "04 00 80 00 00"},
    {-32769, "04 FF 7F FF FF"},
    {INT32_MAX, "04 FF FF FF 7F"},
    {INT32_MIN, "04 00 00 00 80"},
};

TEST(StateStream, IntegersTakeTheSmallestTag) {
  for (const TIntegerRow& Row : kIntegerRows) {
    SCOPED_TRACE(Row.Value);
    const std::vector<uint8_t> Out = Written([&](TStateWriter& W) { W.WriteInteger(Row.Value); });
    EXPECT_EQ(Hex(Out), Row.Bytes);
    TStateReader Reader(Out.data(), Out.size());
    EXPECT_EQ(Reader.ReadInteger(), Row.Value);
    EXPECT_EQ(Reader.Position(), Out.size());
  }
}

struct TTextRow {
  const char* Name;
  std::string Text;  // UTF-8
  const char* Bytes;
};

// Pure ASCII takes tag 06 with a one-byte length. Otherwise these rows expect whichever of UTF-8
// (14) and UTF-16 (12, counting units) is shorter, with UTF-16 on a tie. "Café" is 5 bytes against
// 8, so it is UTF-8; the three ideographs are 9 against 6, so UTF-16; "é" alone is 2 against 2, so
// UTF-16.
const TTextRow kTextRows[] = {
    {"empty", "", "12 00 00 00 00"},
    {"ASCII", "Pad", "06 03 50 61 64"},
    {"mostly ASCII", "Caf\xC3\xA9", "14 05 00 00 00 43 61 66 C3 A9"},
    {"CJK ideographs", "\xE5\x92\x8C\xE9\x9F\xB3\xE9\x9A\x8E", "12 03 00 00 00 8C 54 F3 97 8E 96"},
    {"two-byte letter alone", "\xC3\xA9", "12 01 00 00 00 E9 00"},
    {"two-byte letter after one ASCII", "a\xC3\xA9", "14 03 00 00 00 61 C3 A9"},
    {"outside the BMP", "\xF0\x9F\x98\x80", "12 02 00 00 00 3D D8 00 DE"},
    {"ASCII with controls", std::string("a\0\t", 3), "06 03 61 00 09"},
};

TEST(StateStream, TextsFollowTheTextRule) {
  for (const TTextRow& Row : kTextRows) {
    SCOPED_TRACE(Row.Name);
    const std::vector<uint8_t> Out = Written([&](TStateWriter& W) { W.WriteString(Row.Text); });
    EXPECT_EQ(Hex(Out), Row.Bytes);
    TStateReader Reader(Out.data(), Out.size());
    EXPECT_EQ(Reader.ReadString(), Row.Text);
    EXPECT_EQ(Reader.Position(), Out.size());
  }
}

// 255 still fits the one-byte length. From 256 on, tag 0C carries a 32-bit length: 70000 is
// 0x11170, written "70 11 01 00".
TEST(StateStream, LongAsciiTextsMoveToTheLongTag) {
  for (size_t Length : {255u, 256u, 70000u}) {
    SCOPED_TRACE(Length);
    const std::string Text(Length, 'x');
    const std::vector<uint8_t> Out = Written([&](TStateWriter& W) { W.WriteString(Text); });
    const std::string Header = Length <= 255 ? "06 FF" : Length == 256 ? "0C 00 01 00 00" : "0C 70 11 01 00";
    const size_t HeaderSize = Length <= 255 ? 2 : 5;
    ASSERT_EQ(Out.size(), HeaderSize + Length);
    EXPECT_EQ(Hex(std::vector<uint8_t>(Out.begin(), Out.begin() + HeaderSize)), Header);
    TStateReader Reader(Out.data(), Out.size());
    EXPECT_EQ(Reader.ReadString(), Text);
  }
}

TEST(StateStream, IllFormedUtf8IsNeverStored) {
  const std::vector<uint8_t> Out = Written([](TStateWriter& W) { W.WriteString("A\xFF"); });
  // The stray 0xFF is stored as U+FFFD (FD FF in UTF-16).
  EXPECT_EQ(Hex(Out), "12 02 00 00 00 41 00 FD FF");
}

// The bytes are the four signature bytes, then 01 (list begin), "1.15" as a short ASCII text, and
// three empty texts as the wide tag with a zero count. After that come 00 (list end), three list
// begins, and 500 and 0 as tag 05 extendeds.
TEST(StateStream, WorkedStartOfABody) {
  const std::vector<uint8_t> Out = Written([](TStateWriter& W) {
    W.WriteSignature();
    W.WriteListBegin();
    for (const char* Text : {"1.15", "", "", ""}) W.WriteString(Text);
    W.WriteListEnd();
    W.WriteListBegin();
    W.WriteListBegin();
    W.WriteListBegin();
    W.WriteFloat(500);
    W.WriteFloat(0);
  });
  EXPECT_EQ(Hex(Out),
            "54 50 46 30 01 06 04 31 2E 31 35 12 00 00 00 00 12 00 00 00 00 12 00 00 00 00 00 01 01 01 "
            "05 00 00 00 00 00 00 00 FA 07 40 05 00 00 00 00 00 00 00 00 00 00");
}

// EndOfList peeks for the end tag without consuming it. The third WriteListEnd leaves one unread
// 00, which NextValue reports as vaNull without moving the position.
TEST(StateStream, ReadsNestedListsByTheirEnds) {
  // A controller list: ("Transpose", 74), ("Note1 Start", 1000).
  const std::vector<uint8_t> In = Written([](TStateWriter& W) {
    W.WriteListBegin();
    for (auto [Name, Number] : {std::pair{"Transpose", 74}, std::pair{"Note1 Start", 1000}}) {
      W.WriteListBegin();
      W.WriteString(Name);
      W.WriteInteger(Number);
      W.WriteListEnd();
    }
    W.WriteListEnd();
    W.WriteListEnd();
  });
  TStateReader Reader(In.data(), In.size());
  std::vector<std::pair<std::string, int32_t>> Items;
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    Reader.ReadListBegin();
    std::string Name = Reader.ReadString();
    Items.emplace_back(Name, Reader.ReadInteger());
    Reader.ReadListEnd();
  }
  Reader.ReadListEnd();
  EXPECT_EQ(Items, (std::vector<std::pair<std::string, int32_t>>{{"Transpose", 74}, {"Note1 Start", 1000}}));
  EXPECT_EQ(Reader.NextValue(), vaNull);
  EXPECT_EQ(Reader.Position(), In.size() - 1);
}

struct TFloatRow {
  const char* Bytes;
  double Expected;
};

// Besides 05, the reader accepts 15 (an 8-byte double, where 0x401C… is 7), 13 (a 64-bit integer,
// here -1 and 2^56) and the integer tags: DC is -36, E8 03 is 1000 and A0 86 01 00 is 100000.
const TFloatRow kFloatRows[] = {
    {"05 00 00 00 00 00 00 00 E0 01 40", 7},
    {"15 00 00 00 00 00 00 1C 40", 7},
    {"15 00 00 00 00 00 00 F0 BF", -1},
    {"13 FF FF FF FF FF FF FF FF", -1},
    {"13 00 00 00 00 00 00 00 01", 72057594037927936.0},
    {"02 DC", -36},
    {"03 E8 03", 1000},
    {"04 A0 86 01 00", 100000},
};

TEST(StateStream, RealsAcceptEveryNumericTag) {
  for (const TFloatRow& Row : kFloatRows) {
    SCOPED_TRACE(Row.Bytes);
    const std::vector<uint8_t> In = Bytes(Row.Bytes);
    TStateReader Reader(In.data(), In.size());
    EXPECT_EQ(Reader.ReadFloat(), Row.Expected);
    EXPECT_EQ(Reader.Position(), In.size());
  }
}

struct TReadTextRow {
  const char* Bytes;
  std::string Expected;
};

// Tags 06 and 0C go through the default 8-bit code page. UTF-8 and UTF-16 input is repaired to
// U+FFFD: the encoded surrogate becomes one replacement per byte, and the lone UTF-16 surrogate
// becomes one.
const TReadTextRow kReadTextRows[] = {
    {"06 04 43 61 66 E9", "Caf\xC3\xA9"},                     // the 8-bit code page
    {"0C 03 00 00 00 80 41 42", "\xE2\x82\xAC" "AB"},        // long form, same code page
    {"14 02 00 00 00 41 FF", "A\xEF\xBF\xBD"},               // ill-formed UTF-8
    {"14 03 00 00 00 ED A0 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
    {"12 01 00 00 00 00 D8", "\xEF\xBF\xBD"},                // lone surrogate
    {"12 00 00 00 00", ""},
};

TEST(StateStream, ReadsEveryTextTagAsWellFormedUtf8) {
  for (const TReadTextRow& Row : kReadTextRows) {
    SCOPED_TRACE(Row.Bytes);
    const std::vector<uint8_t> In = Bytes(Row.Bytes);
    TStateReader Reader(In.data(), In.size());
    EXPECT_EQ(Reader.ReadString(), Row.Expected);
    EXPECT_EQ(Reader.Position(), In.size());
  }
}

// Maps each byte to the code point of the same value, using the two-byte UTF-8 form for 80–FF.
std::string Latin1ToUtf8(const std::string& S) {
  std::string Out;
  for (char C : S) {
    const auto B = static_cast<unsigned char>(C);
    if (B < 0x80) {
      Out += C;
    } else {
      Out += static_cast<char>(0xC0 | (B >> 6));
      Out += static_cast<char>(0x80 | (B & 0x3F));
    }
  }
  return Out;
}

TEST(StateStream, EightBitTextsUseTheGivenCodePage) {
  const std::vector<uint8_t> In = Bytes("06 01 80 0C 01 00 00 00 80 14 02 00 00 00 C2 80");
  // The converter replaces the code page for tags 06 and 0C only; the UTF-8 text under tag 14
  // already decodes to U+0080, so all three reads agree.
  TStateReader Reader(In.data(), In.size(), &Latin1ToUtf8);
  EXPECT_EQ(Reader.ReadString(), "\xC2\x80");
  EXPECT_EQ(Reader.ReadString(), "\xC2\x80");
  EXPECT_EQ(Reader.ReadString(), "\xC2\x80");
}

enum class TRead { Signature, NextValue, EndOfList, ListBegin, ListEnd, Integer, Float, String };

// Lets each error row name the read to attempt.
void Perform(TStateReader& Reader, TRead Read) {
  switch (Read) {
    case TRead::Signature: Reader.ReadSignature(); break;
    case TRead::NextValue: Reader.NextValue(); break;
    case TRead::EndOfList: Reader.EndOfList(); break;
    case TRead::ListBegin: Reader.ReadListBegin(); break;
    case TRead::ListEnd: Reader.ReadListEnd(); break;
    case TRead::Integer: Reader.ReadInteger(); break;
    case TRead::Float: Reader.ReadFloat(); break;
    case TRead::String: Reader.ReadString(); break;
  }
}

struct TErrorRow {
  const char* Name;
  const char* Bytes;
  TRead Read;
  const char* Message;
};

const char* const kFormat = "Invalid stream format";
const char* const kValue = "Invalid property value";
const char* const kRead = "Stream read error";

// A wrong signature is a format error, a wrong tag is a value error, and running out of bytes is a
// read error. In the wrapping row, 0x80000001 units × 2 bytes is 0x100000002, which is 2 in 32
// bits and would match the two bytes present. The row expects a read error instead.
const TErrorRow kErrorRows[] = {
    {"bad signature", "54 50 46 31", TRead::Signature, kFormat},
    {"signature of a text form", "6F 62 6A 65", TRead::Signature, kFormat},
    {"short signature", "54 50 46", TRead::Signature, kRead},
    {"no tag to peek", "", TRead::NextValue, kRead},
    {"no tag for end of list", "", TRead::EndOfList, kRead},
    {"no list begin", "", TRead::ListBegin, kRead},
    {"integer for list begin", "02 05", TRead::ListBegin, kValue},
    {"list begin for list end", "01", TRead::ListEnd, kValue},
    {"real for integer", "05 00 00 00 00 00 00 00 E0 01 40", TRead::Integer, kValue},
    {"64-bit integer for integer", "13 01 00 00 00 00 00 00 00", TRead::Integer, kValue},
    {"text for integer", "06 01 41", TRead::Integer, kValue},
    {"text for real", "06 01 41", TRead::Float, kValue},
    {"list for real", "01", TRead::Float, kValue},
    {"integer for text", "02 05", TRead::String, kValue},
    {"unknown tag for text", "FF", TRead::String, kValue},
    {"cut integer", "03 01", TRead::Integer, kRead},
    {"cut 32-bit integer", "04 01 02 03", TRead::Integer, kRead},
    {"cut extended", "05 00 00 00 00 00 00 00 E0 01", TRead::Float, kRead},
    {"cut double", "15 00 00", TRead::Float, kRead},
    {"cut 64-bit integer", "13 00", TRead::Float, kRead},
    {"cut text", "06 05 41 42", TRead::String, kRead},
    {"cut length field", "0C 00 00", TRead::String, kRead},
    {"huge long text", "0C FF FF FF FF 41", TRead::String, kRead},
    {"huge UTF-8 text", "14 FF FF FF FF", TRead::String, kRead},
    {"huge wide text", "12 FF FF FF FF 41 00", TRead::String, kRead},
    {"wide count whose byte size wraps 32 bits", "12 01 00 00 80 41 00", TRead::String, kRead},
    {"wide text one unit short", "12 02 00 00 00 41 00", TRead::String, kRead},
};

TEST(StateStream, ReadErrorsNameTheirCauseAndConsumeNothing) {
  for (const TErrorRow& Row : kErrorRows) {
    SCOPED_TRACE(Row.Name);
    const std::vector<uint8_t> In = Bytes(Row.Bytes);
    TStateReader Reader(In.data(), In.size());
    try {
      Perform(Reader, Row.Read);
      ADD_FAILURE() << "no error";
    } catch (const EklError& E) {
      EXPECT_STREQ(E.what(), Row.Message);
    }
    // Even after the tag has been read, a failed read leaves the position at zero.
    EXPECT_EQ(Reader.Position(), 0u);
  }
}

TEST(StateStream, ReadsNothingFromNoData) {
  // A null pointer with zero size is treated as an empty stream.
  TStateReader Reader(nullptr, 0);
  EXPECT_THROW(Reader.NextValue(), EklError);
  EXPECT_EQ(Reader.Position(), 0u);
}

}  // namespace
