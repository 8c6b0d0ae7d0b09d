/*
 * Integer reads and writes for TIniFile, carried as decimal text through ReadString and
 * WriteString, which do the file access.
 */
#include "klIniFile.h"

#include <charconv>

#include "klPathText.h"

TIniFile::TIniFile(std::string Path) : FPath(std::move(Path)) {}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) {
  int32_t Value;
  // Default comes back whenever ParseDecimalInt32 rejects the text that ReadString gives.
  return ParseDecimalInt32(ReadString(Section, Key, ""), Value) ? Value : Default;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

