/*
 * Finds the file of the module that holds this code and formats its last-write time as a long
 * local date. LibraryDateText chains LibraryFilePath, LastWriteTime and LocalTimeOf; failures fall
 * back to an empty path or a zero file time rather than throwing.
 */
#include <windows.h>

#include "klFiles.h"
#include "klWide.h"

namespace {

// An empty path skips the lookup and gives time stamp zero.
FILETIME LastWriteTime(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (Path.empty() || !GetFileAttributesExW(Wide(Path).c_str(), GetFileExInfoStandard, &Data)) return FILETIME{0, 0};
  return Data.ftLastWriteTime;
}

SYSTEMTIME LocalTimeOf(const FILETIME& Time) {
  FILETIME Local;
  SYSTEMTIME System{};
  // Time stamp zero lies before what a time zone west of UTC can convert: it stays in UTC then.
  if (!FileTimeToLocalFileTime(&Time, &Local) || !FileTimeToSystemTime(&Local, &System))
    FileTimeToSystemTime(&Time, &System);
  return System;
}

}  // namespace

// Looking up the address of this function finds the module that contains it, not the host
// executable. UNCHANGED_REFCOUNT leaves nothing to free. A length equal to the buffer size means
// the name was cut, so the buffer doubles from MAX_PATH.
std::string LibraryFilePath() {
  HMODULE Module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&LibraryFilePath), &Module))
    return "";
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(Module, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length == 0) return "";
    if (Length < Buffer.size()) return Narrow(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
}

// GetDateFormatW counts the terminator, hence Length - 1; it returns 0 on failure, which gives an
// empty string.
std::string LibraryDateText() {
  const SYSTEMTIME Time = LocalTimeOf(LastWriteTime(LibraryFilePath()));
  wchar_t Buffer[256];
  const int Length = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &Time, nullptr, Buffer, 256);
  return Length > 1 ? Narrow(Buffer, static_cast<size_t>(Length - 1)) : "";
}
