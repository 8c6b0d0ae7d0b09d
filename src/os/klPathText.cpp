/*
 * Text-only path helpers: quote removal, a delimiter test that differs between Windows and other
 * builds, and finding where the name part starts.
 */
#include "klPathText.h"

std::string UnquotePath(const std::string& Path) {
  std::string Result = Path;
  // Each quote is removed on its own, so an unmatched quote at either end is dropped too.
  if (!Result.empty() && Result.front() == '"') Result.erase(0, 1);
  if (!Result.empty() && Result.back() == '"') Result.pop_back();
  return TrimBlanks(Result);
}

bool IsPathDelimiter(char C) {
#ifdef _WIN32
  return C == '\\' || C == '/' || C == ':';
#else
  return C == '/';
#endif
}

size_t NameStart(const std::string& Path) {
  size_t I = Path.size();
  while (I > 0 && !IsPathDelimiter(Path[I - 1])) --I;
  return I;
}

std::string WithoutTrailingDelimiters(const std::string& Path) {
  std::string Result = Path;
  // Both slash kinds are stripped on every build. The size check keeps a lone "/".
  while (Result.size() > 1 && (Result.back() == '/' || Result.back() == '\\')) {
#ifdef _WIN32
    if (Result.size() == 3 && Result[1] == ':') break;  // "C:\"
#endif
    Result.pop_back();
  }
  return Result;
}
