// What each platform file layer provides to the shared file code.
#pragma once
#include <string>
#include <vector>

struct TFolderEntry {
  std::string Name;
  bool IsFolder = false;
  bool IsHidden = false;
  bool IsSystem = false;
};

// [ui] Every entry of Folder ("" = the current folder); false when it cannot be listed.
bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries);
// [any] Negative, zero or positive, like strcmp, ignoring case in the user's collation.
int CompareTextIgnoreCase(const std::string& A, const std::string& B);
// [ui] Makes one folder whose parent exists; Error receives the system's code on failure.
bool CreateOneFolder(const std::string& Folder, int& Error);
