// Comparing names without regard to case, the same way on every build.
#pragma once
#include <string>

// [any] UTF-16 text with ASCII and Latin-1 capitals lowered; other characters stay as they are.
std::u16string FoldCase(const std::string& Utf8);
// [any]
bool SameTextIgnoreCase(const std::string& A, const std::string& B);
