// File-name masks with * and ? wildcards.
#pragma once
#include <string>
#include <vector>

// [any] "*.a; *.b;;" -> {"*.a", "*.b"}.
std::vector<std::string> SplitMasks(const std::string& Masks);
// [any] Letters compare without case. As on Windows, a mask ending in ".*" also matches names
// without an extension ("*.*" matches every name).
bool MaskMatches(const std::string& Mask, const std::string& Name);
