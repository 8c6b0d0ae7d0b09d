// UTF-16 only where a Windows call needs it.
#pragma once
#include <string>

#include "klText.h"

// Relies on wchar_t holding UTF-16 code units, as on Windows, so each char16_t copies across
// unchanged.
inline std::wstring Wide(const std::string& Utf8) {
  const std::u16string Text = Utf8ToUtf16(Utf8);
  return std::wstring(Text.begin(), Text.end());
}

// Length counts code units; Text need not be null-terminated.
inline std::string Narrow(const wchar_t* Text, size_t Length) {
  return Utf16ToUtf8(std::u16string(Text, Text + Length));
}

inline std::string Narrow(const std::wstring& Text) { return Narrow(Text.data(), Text.size()); }
