#include "klText.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Utf16, ValidTextRoundTrips) {
  struct Case { std::string Utf8; std::u16string Utf16; };
  const Case Cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\x84", u"\u00C4"},
      {"\xE2\x88\x92" "5", u"\u22125"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},  // U+1D11E needs a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},  // U+10FFFF, the last code point
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Utf8ToUtf16(C.Utf8), C.Utf16) << C.Utf8;
    EXPECT_EQ(Utf16ToUtf8(C.Utf16), C.Utf8) << C.Utf8;
    EXPECT_EQ(Utf16Length(C.Utf8), C.Utf16.size()) << C.Utf8;
  }
}

TEST(Utf8Utf16, InvalidUtf8BecomesReplacementCharacters) {
  struct Case { std::string Utf8; std::u16string Utf16; };
  const Case Cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong
      {"\xE2\x88", u"\uFFFD"},                 // cut short at the end
      {"\xE2\x88X", u"\uFFFDX"},               // cut short by an ASCII byte, which survives
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Utf8ToUtf16(C.Utf8), C.Utf16) << C.Utf8;
    EXPECT_EQ(Utf16Length(C.Utf8), C.Utf16.size()) << C.Utf8;
  }
}

TEST(Utf8Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string Fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf16ToUtf8(u"\xD800"), Fffd);
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00" "a"), Fffd + "a");
  EXPECT_EQ(Utf16ToUtf8(u"\xD800\xD800\xDC00"), Fffd + "\xF0\x90\x80\x80");
}

TEST(Cp1252, EveryByteRoundTrips) {
  for (int B = 0; B < 256; ++B) {
    std::string Byte(1, static_cast<char>(B));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(Byte)), Byte) << B;
  }
}

TEST(Cp1252, MapsTheWindowsTable) {
  struct Case { unsigned char Byte; std::string Utf8; };
  const Case Cases[] = {
      {'A', "A"},
      {0x80, "\xE2\x82\xAC"},  // euro sign
      {0x96, "\xE2\x80\x93"},  // en dash
      {0x9F, "\xC5\xB8"},      // Y with diaeresis
      {0x81, "\xC2\x81"},      // undefined: the C1 control of the same number
      {0x9D, "\xC2\x9D"},
      {0xA0, "\xC2\xA0"},
      {0xE9, "\xC3\xA9"},
      {0xFF, "\xC3\xBF"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(C.Byte))), C.Utf8) << +C.Byte;
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("\xE2\x88\x92" "5"), "?5");        // U+2212
  EXPECT_EQ(Utf8ToCp1252("\xC2\x85"), "?");                 // C1 control whose byte is an ellipsis
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9D\x84\x9E"), "?");          // outside the BMP: one character, one mark
  EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a?b");               // invalid UTF-8
}

}  // namespace
