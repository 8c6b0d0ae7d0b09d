/*
 * Table-driven tests of the helpers in klCommon: rounding and clamping, number-to-text forms,
 * padding of UTF-8 text, replacing and counting text, field splitting, file-name cleanup and
 * colour shading. Each table pairs an input with its exact expected output, and the input is
 * streamed into the failure message so that a failure names its case.
 */
#include "klCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const std::string kMinus = "\xE2\x88\x92";  // U+2212
const std::string kFigureSpace = "\xE2\x80\x87";  // U+2007
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// RoundInt rounds halves away from zero (2.5 to 3, -2.5 to -3), saturates at the int32 limits for
// 1e12 and -1e12, and maps NaN to 0.
TEST(RoundInt, HalvesAwayFromZeroAndSaturates) {
  struct Case { double X; int32_t Expected; };
  const Case Cases[] = {
      {0.0, 0}, {0.5, 1}, {-0.5, -1}, {1.4999, 1}, {2.5, 3}, {-2.5, -3}, {-2.4, -2},
      {127.49, 127}, {1e12, kIntMax}, {-1e12, kIntMin}, {std::nan(""), 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(RoundInt(C.X), C.Expected) << C.X;
}

// IntToText gives the form shown to the user, which writes negatives with the three-byte kMinus
// instead of a hyphen, and IntToText8 gives the host form, which uses a hyphen. Signed adds a plus
// sign only to positive numbers, so 0 stays 0, and INT32_MIN is printed in full.
TEST(IntToText, UserAndHostForms) {
  struct Case { int32_t N; bool Signed; std::string User; std::string Host; };
  const Case Cases[] = {
      {0, false, "0", "0"},
      {0, true, "0", "0"},
      {74, false, "74", "74"},
      {12, true, "+12", "+12"},
      {-12, false, kMinus + "12", "-12"},
      {-12, true, kMinus + "12", "-12"},
      {kIntMin, false, kMinus + "2147483648", "-2147483648"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(IntToText(C.N, C.Signed), C.User) << C.N;
    EXPECT_EQ(IntToText8(C.N, C.Signed), C.Host) << C.N;
  }
}

// The cases show up to fifteen significant digits of the widened float with trailing zeros
// dropped, which exposes float error (0.1f prints as 0.100000001490116). Very large and very small
// values switch to an E exponent, Separator replaces the decimal point, and negative zero prints
// as 0 with no sign.
TEST(SingleToText, ShortestGeneralForm) {
  struct Case { float X; bool Signed; char Separator; std::string Expected; };
  const Case Cases[] = {
      {0.5f, false, '.', "0.5"},
      {250.0f, false, '.', "250"},
      {12.25f, false, ',', "12,25"},
      {503.937f, false, '.', "503.93701171875"},
      {0.1f, false, '.', "0.100000001490116"},
      {-1.5f, false, '.', "-1.5"},
      {-1.5f, true, '.', "-1.5"},
      {1.5f, true, '.', "+1.5"},
      {0.0f, true, '.', "0"},
      {-0.0f, false, '.', "0"},
      {123456789.0f, false, '.', "123456792"},
      {1e20f, false, '.', "1.00000002004088E20"},
      {1e-5f, false, '.', "9.99999974737875E-6"},
  };
  for (const Case& C : Cases) EXPECT_EQ(SingleToText(C.X, C.Signed, C.Separator), C.Expected) << C.X;
}

// Width counts characters rather than bytes: kMinus is three bytes but one character, so its case
// is two wide and gets one fill. The fill is added once for each missing character, whatever its
// length, so an empty text at width 2 becomes abab. Text already at the width, or a negative
// width, is returned unchanged.
TEST(PadLeft, FillsUpToWidthInCharacters) {
  struct Case { std::string Text, Fill; int Width; std::string Expected; };
  const Case Cases[] = {
      {"7", kFigureSpace, 2, kFigureSpace + "7"},
      {"10", kFigureSpace, 2, "10"},
      {"100", "0", 2, "100"},
      {kMinus + "5", kFigureSpace, 3, kFigureSpace + kMinus + "5"},  // U+2212 is one character
      {"", "ab", 2, "abab"},
      {"x", "0", -3, "x"},
  };
  for (const Case& C : Cases) EXPECT_EQ(PadLeft(C.Text, C.Fill, C.Width), C.Expected) << C.Text;
}

// Values below the range give the low bound and values above it give the high bound, including
// INT32_MIN against -2..0.
TEST(Clamp, LowThenHigh) {
  EXPECT_EQ(Clamp(-1, 0, 11), 0);
  EXPECT_EQ(Clamp(12, 0, 11), 11);
  EXPECT_EQ(Clamp(5, 0, 11), 5);
  EXPECT_EQ(Clamp(kIntMin, -2, 0), -2);
}

// Scanning resumes after each inserted replacement, so replacing a with aa in aaa gives six a's
// instead of looping. Case-insensitive matching also folds non-ASCII letters, as the umlaut case
// shows, and an empty search string leaves the text unchanged.
TEST(ReplaceText, LeftToRightResumingAfterReplacement) {
  struct Case { std::string Text, Search, Replacement; bool IgnoreCase; std::string Expected; };
  const Case Cases[] = {
      {"aaa", "a", "aa", false, "aaaaaa"},
      {"abcabc", "b", "", false, "acac"},
      {"Hello hello", "HELLO", "x", false, "Hello hello"},
      {"Hello hello", "HELLO", "x", true, "x x"},
      {"AbC", "b", "x", true, "AxC"},
      {"\xC3\x84pfel \xC3\xA4pfel", "\xC3\xA4PFEL", "x", true, "x x"},  // Äpfel äpfel
      {"abc", "", "x", false, "abc"},
      {"", "a", "x", false, ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ReplaceText(C.Text, C.Search, C.Replacement, C.IgnoreCase), C.Expected) << C.Text;
}

// The text to find comes first. Matches do not overlap, so aa occurs twice in aaaa but only once
// in aaa, and an empty search text counts zero.
TEST(CountOccurrences, NonOverlapping) {
  EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
  EXPECT_EQ(CountOccurrences("aa", "aaa"), 1);
  EXPECT_EQ(CountOccurrences(",", "0,4,7"), 2);
  EXPECT_EQ(CountOccurrences("x", "abc"), 0);
  EXPECT_EQ(CountOccurrences("", "abc"), 0);
}

// Fields are numbered from 1, and field 0, a field past the end or an empty text all give an empty
// string. Double quotes group a field that contains the separator unless PlainQuotes treats them
// as ordinary characters. ToEnd returns everything from the field onwards, drops one trailing
// separator and keeps the quotes as written.
TEST(FieldOfText, FieldsQuotesAndToEnd) {
  struct Case { std::string Text; int Field; bool PlainQuotes, ToEnd; std::string Expected; };
  const Case Cases[] = {
      {"a,b,c", 1, false, false, "a"},
      {"a,b,c", 3, false, false, "c"},
      {"a,b,c,", 3, false, false, "c"},
      {"a,,c", 2, false, false, ""},
      {"a,b,c", 4, false, false, ""},
      {"a,b,c", 0, false, false, ""},
      {"", 1, false, false, ""},
      {"\"a,b\",c", 1, false, false, "a,b"},
      {"\"a,b\",c", 2, false, false, "c"},
      {"\"a,b\",c", 1, true, false, "\"a"},
      {"a,b,c", 2, false, true, "b,c"},
      {"a,b,c,", 2, false, true, "b,c"},
      {"\"a\",b", 1, false, true, "\"a\",b"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(FieldOfText(C.Text, C.Field, ',', C.PlainQuotes, C.ToEnd), C.Expected) << C.Text << " #" << C.Field;
}

// Only backslash, slash, colon, asterisk, question mark, double quote, the angle brackets and the
// bar become underscores, while dots, spaces, hyphens and underscores pass through.
TEST(SafeFileName, ReplacesOnlyTheNineForbiddenCharacters) {
  EXPECT_EQ(SafeFileName("a\\b/c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(SafeFileName("Pad 1.2 - x_y"), "Pad 1.2 - x_y");
  EXPECT_EQ(SafeFileName("::"), "__");
}

// Backslash and slash both end a folder, and so does a drive colon. Only the last extension is
// removed, and a dot inside a folder name does not count as an extension.
TEST(FileBaseName, NameWithoutFolderAndLastExtension) {
  struct Case { std::string Path, Expected; };
  const Case Cases[] = {
      {"C:\\Users\\me\\Presets\\Pad.kelvanep", "Pad"},
      {"/home/me/Presets/Pad.kelvanep", "Pad"},
      {"My.Pad.kelvanep", "My.Pad"},
      {"Pad", "Pad"},
      {"C:Pad.kelvanep", "Pad"},
      {"dir.d/Pad", "Pad"},
      {"", ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(FileBaseName(C.Path), C.Expected) << C.Path;
}

// Darkening subtracts a channel's share, rounded: 25% of 0x02 is 0.5, which rounds to 1 and leaves
// 1. Lightening adds the rounded share of the distance to 0xFF: for 0x02 that is 63.25, which
// rounds to 63 and gives 0x41.
TEST(Colors, DarkenAndLightenRoundLikeMulDiv) {
  struct Case { uint32_t Color; int Percent; uint32_t Darkened, Lightened; };
  const Case Cases[] = {
      {0x00FF8040, 25, 0x00BF6030, 0x00FFA070},  // 63.75 -> 64, 47.75 -> 48, 31.75 -> 32
      {0x00000002, 25, 0x00000001, 0x00404041},  // 0.5 rounds away from zero
      {0x00123456, 0, 0x00123456, 0x00123456},
      {0x00123456, 100, 0x00000000, 0x00FFFFFF},
      {0x00FFFFFF, -50, 0x00FFFFFF, 0x00FFFFFF},  // channels stay within a byte
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(DarkenColor(C.Color, C.Percent), C.Darkened) << std::hex << C.Color;
    EXPECT_EQ(LightenColor(C.Color, C.Percent), C.Lightened) << std::hex << C.Color;
  }
}

}  // namespace
