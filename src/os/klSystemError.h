// The system's own texts for failed calls, for the messages users see.
#pragma once
#include <string>

// [any] errno on Linux, GetLastError() on Windows.
int LastSystemError();
// [any] The system's sentence for Code, without trailing full stop or line break.
std::string SystemErrorText(int Code);

// [any] Raise EklError "<What> "<Path>". <system text of Code>", e.g. "Cannot open file "x". ...".
[[noreturn]] void RaisePathError(const std::string& What, const std::string& Path, int Code);
