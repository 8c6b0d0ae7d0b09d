/*
 * Lists one folder and appends to List the names of the files that match any mask SplitMasks takes
 * from the name part of FolderAndMask. Wanted decides by the entry's flags and Attr. MaskMatches
 * decides by name. List is sorted without regard to case.
 */
#include <algorithm>

#include "klFileMask.h"
#include "klFiles.h"
#include "klFilePlatform.h"
#include "klPathText.h"

namespace {

// Folders never count. Hidden entries need faHidden in Attr, and system entries need faSysFile.
bool Wanted(const TFolderEntry& Entry, int Attr) {
  if (Entry.IsFolder) return false;
  if (Entry.IsHidden && !(Attr & faHidden)) return false;
  return !Entry.IsSystem || (Attr & faSysFile);
}

void SortIgnoringCase(std::vector<std::string>& List) {
  std::stable_sort(List.begin(), List.end(),
                   [](const std::string& A, const std::string& B) { return CompareTextIgnoreCase(A, B) < 0; });
}

}  // namespace

bool FindFiles(const std::string& FolderAndMask, int Attr, std::vector<std::string>& List) {
  const size_t Split = NameStart(FolderAndMask);
  const std::string Folder = FolderAndMask.substr(0, Split);
  bool Searched = false;
  for (const std::string& Mask : SplitMasks(FolderAndMask.substr(Split))) {
    std::vector<TFolderEntry> Entries;
    // The folder is listed again for each mask, and the result reports only the last listing. With
    // no masks it stays false.
    Searched = ListFolder(Folder, Entries);
    for (const TFolderEntry& Entry : Entries)
      if (Wanted(Entry, Attr) && MaskMatches(Mask, Entry.Name)) List.push_back(Entry.Name);
    // Sorts the whole of List, including entries it held before the call. stable_sort keeps names
    // that differ only in case in the order they were added.
    SortIgnoringCase(List);
  }
  return Searched;
}
