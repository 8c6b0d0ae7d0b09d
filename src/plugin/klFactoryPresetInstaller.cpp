/*
 * Derives the factory preset folder from the library's path and lists the preset files in it. Each
 * file the target folder lacks is read and written there, and the count of copied files is
 * returned.
 */
#include "klFactoryPresetInstaller.h"

#include "klFiles.h"
#include "klPathText.h"

namespace {
const char* const kFactoryFolder = "Presets";
const char* const kPresetMask = "*.kelvanep";
}  // namespace

std::string FactoryPresetsFolderOf(const std::string& LibraryFile) {
  if (LibraryFile.empty()) return "";
  // The part before NameStart is the library's own folder, and the preset folder's name and a
  // delimiter are put after it.
  return LibraryFile.substr(0, NameStart(LibraryFile)) + kFactoryFolder + std::string(1, kPathDelim);
}

std::vector<std::string> FactoryPresetNames(const std::string& Folder) {
  std::vector<std::string> Names;
  if (Folder.empty() || !FolderIsPresent(Folder)) return Names;
  FindFiles(Folder + kPresetMask, 0, Names);
  return Names;
}

int InstallFactoryPresets(const std::string& Folder, const std::string& Target) {
  int Copied = 0;
  for (const std::string& Name : FactoryPresetNames(Folder)) {
    const std::string To = Target + Name;
    // A file that is already present is skipped before it is read, so a preset the user has
    // changed keeps its contents.
    if (FileIsPresent(To)) continue;
    const std::vector<uint8_t> Bytes = ReadFileBytes(Folder + Name);
    ForceDirectories(Target);
    WriteFileReplacing(To, Bytes);
    ++Copied;
  }
  return Copied;
}
