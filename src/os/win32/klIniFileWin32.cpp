/*
 * Reads and writes INI values with the Win32 private-profile calls, converting section, key, value
 * and the file path FPath to UTF-16 for each call.
 */
#include <windows.h>

#include "klIniFile.h"
#include "klSystemError.h"
#include "klWide.h"

// A value cut short comes back with length Size - 1, so the buffer doubles (256, 512, ...) until
// the length leaves a spare slot.
std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
  const std::wstring WideSection = Wide(Section), WideKey = Wide(Key), WideDefault = Wide(Default), File = Wide(FPath);
  std::wstring Buffer(256, L'\0');
  for (;;) {
    const DWORD Size = static_cast<DWORD>(Buffer.size());
    const DWORD Length = GetPrivateProfileStringW(WideSection.c_str(), WideKey.c_str(), WideDefault.c_str(),
                                                  Buffer.data(), Size, File.c_str());
    // A value that filled the buffer may have been cut short.
    if (Length + 1 < Size) return Narrow(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
}

// A failed write raises an error naming FPath, with the system error code.
void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  if (!WritePrivateProfileStringW(Wide(Section).c_str(), Wide(Key).c_str(), Wide(Value).c_str(), Wide(FPath).c_str()))
    RaisePathError("Unable to write to", FPath, LastSystemError());
}
