// Shared number, text and file-name helpers. Pure functions, no state.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The exception every operation raises; its message is shown to the user as it stands.
class EklError : public std::runtime_error {
public:
  explicit EklError(const std::string& Msg) : std::runtime_error(Msg) {}
};

// Round half away from zero: 2.5 -> 3, -2.5 -> -3, -2.4 -> -2. Out-of-range values saturate and
// NaN gives 0 instead of overflowing the conversion. Inline: the audio thread rounds per note.
inline int32_t RoundInt(double X) {
  if (X > -2147483648.5 && X < 2147483647.5) [[likely]]
    return static_cast<int32_t>(X >= 0 ? X + 0.5 : X - 0.5);
  if (X != X) return 0;
  return X > 0 ? 2147483647 : -2147483647 - 1;
}

// [any] Without the characters up to and including space around it (control characters too).
std::string TrimBlanks(const std::string& Text);
// [any] A decimal integer with an optional sign, blanks around it allowed ("-2", "+7", " 12 ");
// false, Value kept, for anything else ("", "abc", "1.5", "0x10") or a number outside 32 bits.
bool ParseDecimalInt32(const std::string& Text, int32_t& Value);

// Integer as the user sees it: "0"; negative numbers carry U+2212; Signed puts "+" before positives.
std::string IntToText(int32_t N, bool Signed);
// The same text in the system's 8-bit code page, for host display strings (U+2212 becomes "-").
std::string IntToText8(int32_t N, bool Signed);

// Shortest general decimal form, up to 15 significant digits, hyphen-minus for negatives.
std::string SingleToText(float X, bool Signed, char DecimalSeparator = '.');

std::string PadLeft(const std::string& Text, const std::string& Fill, int Width);
int32_t Clamp(int32_t V, int32_t Low, int32_t High);
std::string ReplaceText(const std::string& Text, const std::string& Search, const std::string& Replacement,
                        bool IgnoreCase);
int CountOccurrences(const std::string& Search, const std::string& Text);
std::string FieldOfText(const std::string& Text, int FieldNumber, char Separator, bool PlainQuotes, bool ToEnd);

// Each of \ / : * ? " < > | becomes "_".
std::string SafeFileName(const std::string& Text);
// Part after the last path or drive delimiter, without its last extension.
std::string FileBaseName(const std::string& Path);

// Colours are 0x00BBGGRR like Windows COLORREF. Channels move by MulDiv rounding.
uint32_t DarkenColor(uint32_t Color, int Percent);
uint32_t LightenColor(uint32_t Color, int Percent);
