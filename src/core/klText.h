// Text encodings: UTF-8 inside, UTF-16 and Windows-1252 at the edges.
#pragma once
#include <string>

std::u16string Utf8ToUtf16(const std::string& S);
std::string Utf16ToUtf8(const std::u16string& S);
// Windows-1252, the 8-bit code page on builds without an ANSI code page. Unmappable characters become '?'.
std::string Cp1252ToUtf8(const std::string& S);
std::string Utf8ToCp1252(const std::string& S);
// Number of UTF-16 code units of a UTF-8 text.
size_t Utf16Length(const std::string& Utf8);
