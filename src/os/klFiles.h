// Files and folders of the current user, named with UTF-8 paths on every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// [any] '\\' on Windows, '/' elsewhere.
extern const char kPathDelim;

// FindFiles attribute filter bits: also list hidden (on Linux: dot-) files, or system files.
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;

// [ui] The user's documents folder without trailing delimiter; "" when nothing can be named.
std::string DocumentsFolder();

// [ui] True only for an existing file that is not a folder. One leading and one trailing double
// quote and then surrounding blanks are removed first; a drive whose volume cannot be read
// (empty card reader, disconnected share) gives False without any system dialog.
bool FileIsPresent(const std::string& Path);
// [ui]
bool FolderIsPresent(const std::string& Path);

// [ui] Appends the names (without folder) of the files in the folder of FolderAndMask that match
// its mask part: masks after the last delimiter, separated by ";", * and ? wildcards, letters
// compared without case. Folders are skipped; hidden and system files too unless Attr has
// faHidden / faSysFile. The whole list is sorted without regard to case after each mask.
// Result: whether the last mask's folder could be searched.
bool FindFiles(const std::string& FolderAndMask, int Attr, std::vector<std::string>& List);

// [ui] Creates Folder and every missing parent; raises EklError when one cannot be made.
void ForceDirectories(const std::string& Folder);

// [ui] The whole file. Raises EklError "Cannot open file "<path>". <reason>", or
// "Stream read error" when fewer bytes arrive than the file holds.
std::vector<uint8_t> ReadFileBytes(const std::string& Path);
// [ui] Creates or truncates the file. Raises EklError "Cannot create file "<path>". <reason>",
// or "Stream write error" when not every byte could be written.
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
// [ui] The same through a file written beside the target and renamed over it, so a failed write
// never costs the old file. Raises like WriteFileBytes.
void WriteFileReplacing(const std::string& Path, const std::vector<uint8_t>& Bytes);
// [ui] True when the file was deleted.
bool DeleteFileAt(const std::string& Path);

// [ui] Full path of the library (or program) file that holds this code; "" if unknown.
std::string LibraryFilePath();
// [ui] Last-write date of that file as a long date ("Sunday, 13 December 2026").
std::string LibraryDateText();

// [any] Between UTF-8 and the system's 8-bit code page (the ANSI code page on Windows,
// Windows-1252 elsewhere, so stored bytes are the same on every build).
std::string AnsiToUtf8(const std::string& Ansi);
std::string Utf8ToAnsi(const std::string& Utf8);
