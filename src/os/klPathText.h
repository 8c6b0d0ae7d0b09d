// Path text handling shared by the platform file layers.
#pragma once
#include <string>

#include "klCommon.h"  // TrimBlanks
// [any] One leading and one trailing double quote removed, then the blanks around the rest.
std::string UnquotePath(const std::string& Path);
// [any] '\\', '/' and the drive colon on Windows; '/' elsewhere.
bool IsPathDelimiter(char C);
// [any] Index just after the last delimiter (0 when there is none).
size_t NameStart(const std::string& Path);
// [any] Path without the delimiters it ends with; a root ("/", "C:\\") stays as it is.
std::string WithoutTrailingDelimiters(const std::string& Path);
