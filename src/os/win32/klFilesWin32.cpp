/*
 * Wraps Win32 file, folder, error-text and code-page calls behind functions that take and return
 * UTF-8 std::string, converting each path with Wide or Narrow at the call. Drive and folder probes
 * run under TQuietDriveErrors, so a drive without media fails quietly instead of raising a system
 * dialog. Handles opened for whole-file reads and writes are owned by THandle, so a throw partway
 * still closes them. WriteFileReplacing builds on WriteFileBytes: it writes a sibling ".tmp" file
 * and then moves it over the target.
 */
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "klCommon.h"
#include "klFilePlatform.h"
#include "klFiles.h"
#include "klPathText.h"
#include "klSystemError.h"
#include "klWide.h"

const char kPathDelim = '\\';

namespace {

// Closes the handle on every way out.
class THandle {
public:
  // Takes ownership of the handle; INVALID_HANDLE_VALUE, which CreateFileW returns on failure,
  // means there is nothing to close.
  explicit THandle(HANDLE Handle) : FHandle(Handle) {}
  ~THandle() {
    if (Valid()) CloseHandle(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return FHandle; }
  // Hands the handle back and leaves INVALID_HANDLE_VALUE behind, so the destructor does not close
  // it a second time; WriteFileBytes uses this to check CloseHandle's result itself.
  HANDLE Release() { return std::exchange(FHandle, INVALID_HANDLE_VALUE); }

private:
  HANDLE FHandle;
};

// No "insert a disk" dialog while this thread probes drives.
class TQuietDriveErrors {
public:
  // The previous mode is saved in FOld and restored by the destructor, so nested scopes unwind to
  // whatever mode the thread had before.
  TQuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &FOld); }
  ~TQuietDriveErrors() { SetThreadErrorMode(FOld, nullptr); }
  TQuietDriveErrors(const TQuietDriveErrors&) = delete;
  TQuietDriveErrors& operator=(const TQuietDriveErrors&) = delete;

private:
  DWORD FOld = 0;
};

// Accepts only the "C:\" form: a letter, a colon, then a backslash. The "| 0x20" folds ASCII upper
// case to lower, so 'C' (0x43) becomes 'c' (0x63). "C:x" and "\\server\share" both give false.
bool IsDrivePath(const std::string& Path) {
  return Path.size() >= 3 && (Path[0] | 0x20) >= 'a' && (Path[0] | 0x20) <= 'z' && Path[1] == ':' && Path[2] == '\\';
}

// Asks about the root only, e.g. "D:\" from "D:\songs\a.kl"; the call fails for an empty drive, so
// FileIsPresent answers false without touching the file.
bool VolumeIsReadable(const std::string& Path) {
  return GetDiskFreeSpaceExW(Wide(Path.substr(0, 3)).c_str(), nullptr, nullptr, nullptr) != 0;
}

DWORD AttributesOf(const std::string& Path) { return GetFileAttributesW(Wide(Path).c_str()); }

// Fills exactly Bytes.size() bytes, at most 1 GiB (1 << 30) per call so each count fits a DWORD. A
// read that returns 0 bytes before the end, as when the file has shrunk, throws instead of looping
// forever.
void ReadAll(HANDLE File, std::vector<uint8_t>& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const DWORD Chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - Done, 1u << 30));
    DWORD Got = 0;
    if (!ReadFile(File, Bytes.data() + Done, Chunk, &Got, nullptr) || Got == 0) throw EklError("Stream read error");
    Done += Got;
  }
}

// The same chunking as ReadAll; a write that puts 0 bytes throws so the loop cannot spin.
void WriteAll(HANDLE File, const std::vector<uint8_t>& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const DWORD Chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - Done, 1u << 30));
    DWORD Put = 0;
    if (!WriteFile(File, Bytes.data() + Done, Chunk, &Put, nullptr) || Put == 0) throw EklError("Stream write error");
    Done += Put;
  }
}

TFolderEntry EntryOf(const WIN32_FIND_DATAW& Data) {
  TFolderEntry Entry;
  Entry.Name = Narrow(Data.cFileName, wcslen(Data.cFileName));
  Entry.IsFolder = Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  Entry.IsHidden = Data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN;
  Entry.IsSystem = Data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM;
  return Entry;
}

}  // namespace

int LastSystemError() { return static_cast<int>(GetLastError()); }

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes FormatMessageW allocate the text and store its address
// through the pointer it is given, hence the cast; LocalFree releases it. Trailing spaces, line
// breaks and periods are trimmed, so "Access is denied.\r\n" becomes "Access is denied". When no
// text is found, the result reads like "System error 5".
std::string SystemErrorText(int Code) {
  wchar_t* Buffer = nullptr;
  const DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(Code), 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::wstring Text(Buffer ? Buffer : L"", Length);
  LocalFree(Buffer);
  while (!Text.empty() && (Text.back() <= L' ' || Text.back() == L'.')) Text.pop_back();
  return Text.empty() ? "System error " + std::to_string(Code) : Narrow(Text);
}

// Gives an empty string when the shell lookup fails; otherwise trailing delimiters are removed.
std::string DocumentsFolder() {
  wchar_t Buffer[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, Buffer) != S_OK) return "";
  return WithoutTrailingDelimiters(Narrow(Buffer, wcslen(Buffer)));
}

// Quotes around the path are stripped first. The result is true only for something that exists and
// is not a directory.
bool FileIsPresent(const std::string& Path) {
  const std::string Clean = UnquotePath(Path);
  TQuietDriveErrors Quiet;
  if (IsDrivePath(Clean) && !VolumeIsReadable(Clean)) return false;
  const DWORD Attributes = AttributesOf(Clean);
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty path always gives false, whatever the attribute lookup returned.
bool FolderIsPresent(const std::string& Path) {
  TQuietDriveErrors Quiet;
  const DWORD Attributes = AttributesOf(Path);
  return !Path.empty() && Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "*" is appended directly, so Folder must end in a backslash: "C:\Music\" searches "C:\Music\*".
// Entries are appended without clearing the vector, and no names are filtered. The result is false
// only when the search fails for a reason other than finding no files.
bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries) {
  WIN32_FIND_DATAW Data;
  TQuietDriveErrors Quiet;
  HANDLE Search = FindFirstFileW(Wide(Folder + "*").c_str(), &Data);
  if (Search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive root
  do Entries.push_back(EntryOf(Data));
  while (FindNextFileW(Search, &Data));
  FindClose(Search);
  return true;
}

// CompareStringW returns 1, 2 or 3 for less, equal or greater, so subtracting CSTR_EQUAL gives -1,
// 0 or 1. A failed call returns 0, which gives -2. A length of -1 means null-terminated.
int CompareTextIgnoreCase(const std::string& A, const std::string& B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Wide(A).c_str(), -1, Wide(B).c_str(), -1) - CSTR_EQUAL;
}

// Creates only the last level of the path. Error is written only on failure, and a folder that
// already exists counts as a failure.
bool CreateOneFolder(const std::string& Folder, int& Error) {
  if (CreateDirectoryW(Wide(Folder).c_str(), nullptr)) return true;
  Error = static_cast<int>(GetLastError());
  return false;
}

// Shares read and write access, so a file still held open by a writer can be read. Sizes above
// SIZE_MAX / 2 are rejected before allocating. An empty file gives an empty vector.
std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  THandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File.Valid()) RaisePathError("Cannot open file", Path, LastSystemError());
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File.Get(), &Size)) RaisePathError("Cannot open file", Path, LastSystemError());
  if (static_cast<unsigned long long>(Size.QuadPart) > SIZE_MAX / 2) throw EklError("Stream read error");
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size.QuadPart));
  ReadAll(File.Get(), Bytes);
  return Bytes;
}

// CREATE_ALWAYS truncates an existing file. If WriteAll throws, THandle closes the handle. The
// final close is checked because it can report a failed write.
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  THandle File(CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File.Valid()) RaisePathError("Cannot create file", Path, LastSystemError());
  WriteAll(File.Get(), Bytes);
  if (!CloseHandle(File.Release())) throw EklError("Stream write error");
}

// For "song.kl" the bytes go first to "song.kl.tmp". MOVEFILE_WRITE_THROUGH returns only after the
// move has reached the disk.
void WriteFileReplacing(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  const std::string Temporary = Path + ".tmp";
  WriteFileBytes(Temporary, Bytes);
  if (!MoveFileExW(Wide(Temporary).c_str(), Wide(Path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Captured before DeleteFileW, which would replace the last error.
    const auto Error = LastSystemError();
    DeleteFileW(Wide(Temporary).c_str());
    RaisePathError("Cannot create file", Path, Error);
  }
}

bool DeleteFileAt(const std::string& Path) { return DeleteFileW(Wide(Path).c_str()) != 0; }

// The first conversion call measures and the second converts, using the system ANSI code page.
// Empty input returns early because a zero-length conversion call fails.
std::string AnsiToUtf8(const std::string& Ansi) {
  if (Ansi.empty()) return "";
  const int Length = MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), nullptr, 0);
  std::wstring Text(static_cast<size_t>(Length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), Text.data(), Length);
  return Narrow(Text);
}

// Characters missing from the ANSI code page become that code page's default character.
std::string Utf8ToAnsi(const std::string& Utf8) {
  if (Utf8.empty()) return "";
  const std::wstring Text = Wide(Utf8);
  const int Length =
      WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Ansi(static_cast<size_t>(Length), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Ansi.data(), Length, nullptr, nullptr);
  return Ansi;
}
