/*
 * Creates a folder and any missing parents, from the root down. Any folder that cannot be made
 * raises EklError with the system's text.
 */
#include "klFilePlatform.h"
#include "klFiles.h"
#include "klPathText.h"
#include "klSystemError.h"

namespace {

constexpr const char* kCannotCreateFolder = "Cannot create folder";

// Recurses to the parent first, so for "/a/b" the folder "/a" is made before "/a/b".
void MakeFolderAndParents(const std::string& Folder) {
  if (FolderIsPresent(Folder)) return;
  const size_t Start = NameStart(Folder);
  if (Start > 0) {
    const std::string Parent = WithoutTrailingDelimiters(Folder.substr(0, Start));
    // A root such as "/" keeps its delimiter, so there Parent equals Folder and the recursion
    // stops.
    if (!Parent.empty() && Parent != Folder) MakeFolderAndParents(Parent);
  }
  int Error = 0;
  // A failed create still counts as success when the folder exists afterwards, for example when it
  // was made between the check and the call.
  if (!CreateOneFolder(Folder, Error) && !FolderIsPresent(Folder)) RaisePathError(kCannotCreateFolder, Folder, Error);
}

}  // namespace

void ForceDirectories(const std::string& Folder) {
  const std::string Path = WithoutTrailingDelimiters(Folder);
  if (Path.empty()) RaisePathError(kCannotCreateFolder, Folder, 2);  // ENOENT / ERROR_FILE_NOT_FOUND
  MakeFolderAndParents(Path);
}
