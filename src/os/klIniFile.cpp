#include "klIniFile.h"

#include <charconv>

#include "klPathText.h"

TIniFile::TIniFile(std::string Path) : FPath(std::move(Path)) {}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) {
  int32_t Value;
  return ParseDecimalInt32(ReadString(Section, Key, ""), Value) ? Value : Default;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

bool ParseDecimalInt32(const std::string& Text, int32_t& Value) {
  std::string Digits = TrimBlanks(Text);
  // from_chars takes a minus sign but no plus sign.
  if (Digits.size() > 1 && Digits[0] == '+' && Digits[1] != '-') Digits.erase(0, 1);
  const char* End = Digits.data() + Digits.size();
  int32_t Parsed;
  auto [Ptr, Error] = std::from_chars(Digits.data(), End, Parsed, 10);
  if (Digits.empty() || Error != std::errc() || Ptr != End) return false;
  Value = Parsed;
  return true;
}
