/*
 * Implements the file layer with POSIX calls: presence tests, folder listing, folder creation,
 * whole-file reads and writes, and error texts from errno. Descriptors are held in TFileHandle, so
 * a thrown EklError still closes them. Short reads and writes continue until all bytes are done,
 * and EINTR retries the call. Case-insensitive comparison goes through FoldCase, and the 8-bit
 * code page is CP1252.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "klCommon.h"
#include "klFilePlatform.h"
#include "klFiles.h"
#include "klFoldCase.h"
#include "klPathText.h"
#include "klSystemError.h"
#include "klText.h"

const char kPathDelim = '/';

namespace {

// Closes the descriptor on every way out.
class TFileHandle {
public:
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  ~TFileHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Fd() const { return FFd; }
  // Hands the descriptor over and leaves -1, so the destructor no longer closes it.
  int Release() { return std::exchange(FFd, -1); }

private:
  int FFd;
};

bool StatOf(const std::string& Path, struct stat& Info) { return ::stat(Path.c_str(), &Info) == 0; }

void ReadAll(int Fd, std::vector<uint8_t>& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Got = ::read(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Got < 0 && errno == EINTR) continue;
    // Reaching end of file before Bytes is full raises the same error as a failed read, for
    // example when the file shrank after fstat.
    if (Got <= 0) throw EklError("Stream read error");
    Done += static_cast<size_t>(Got);
  }
}

void WriteAll(int Fd, const std::vector<uint8_t>& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Put = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) throw EklError("Stream write error");
    Done += static_cast<size_t>(Put);
  }
}

}  // namespace

int LastSystemError() { return errno; }

std::string SystemErrorText(int Code) { return std::generic_category().message(Code); }

bool FileIsPresent(const std::string& Path) {
  struct stat Info;
  // Only this test strips quotes and blanks from Path. Anything that is not a folder, devices
  // included, counts as a file.
  return StatOf(UnquotePath(Path), Info) && !S_ISDIR(Info.st_mode);
}

bool FolderIsPresent(const std::string& Path) {
  struct stat Info;
  return !Path.empty() && StatOf(Path, Info) && S_ISDIR(Info.st_mode);
}

bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries) {
  // An empty Folder lists the current directory. Each entry, "." and ".." included, is looked up
  // relative to the open directory.
  DIR* Dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!Dir) return false;
  while (const dirent* Item = ::readdir(Dir)) {
    struct stat Info;
    // Links are followed; a dangling one names no file.
    if (::fstatat(::dirfd(Dir), Item->d_name, &Info, 0) != 0) continue;
    TFolderEntry Entry;
    Entry.Name = Item->d_name;
    Entry.IsFolder = S_ISDIR(Info.st_mode);
    // A name beginning with '.' counts as hidden, so "." and ".." are hidden folders.
    Entry.IsHidden = Entry.Name[0] == '.';
    Entry.IsSystem = !Entry.IsFolder && !S_ISREG(Info.st_mode);  // devices, pipes, sockets
    Entries.push_back(std::move(Entry));
  }
  ::closedir(Dir);
  return true;
}

// Compares the folded UTF-16 text, so the order follows UTF-16 code units and the sign follows
// std::u16string::compare.
int CompareTextIgnoreCase(const std::string& A, const std::string& B) { return FoldCase(A).compare(FoldCase(B)); }

bool CreateOneFolder(const std::string& Folder, int& Error) {
  // The process umask narrows mode 0777. Error is set only on failure.
  if (::mkdir(Folder.c_str(), 0777) == 0) return true;
  Error = errno;
  return false;
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  TFileHandle File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  if (File.Fd() < 0) RaisePathError("Cannot open file", Path, errno);
  struct stat Info;
  if (::fstat(File.Fd(), &Info) != 0) RaisePathError("Cannot open file", Path, errno);
  if (S_ISDIR(Info.st_mode)) RaisePathError("Cannot open file", Path, EISDIR);
  // The buffer is sized from fstat, so a file that grows meanwhile is read only up to that size.
  std::vector<uint8_t> Bytes(static_cast<size_t>(Info.st_size));
  ReadAll(File.Fd(), Bytes);
  return Bytes;
}

void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  TFileHandle File(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (File.Fd() < 0) RaisePathError("Cannot create file", Path, errno);
  WriteAll(File.Fd(), Bytes);
  // close is checked because a write error may only show there. Release keeps the handle from
  // closing the descriptor a second time.
  if (::close(File.Release()) != 0) throw EklError("Stream write error");
}

void WriteFileReplacing(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  // The content goes to Path + ".tmp" first and is then renamed over Path, so Path holds either
  // the old or the new content.
  const std::string Temporary = Path + ".tmp";
  WriteFileBytes(Temporary, Bytes);
  if (::rename(Temporary.c_str(), Path.c_str()) != 0) {
    // errno is saved before unlink can change it.
    const int Error = errno;
    ::unlink(Temporary.c_str());
    RaisePathError("Cannot create file", Path, Error);
  }
}

bool DeleteFileAt(const std::string& Path) { return ::unlink(Path.c_str()) == 0; }

std::string AnsiToUtf8(const std::string& Ansi) { return Cp1252ToUtf8(Ansi); }

std::string Utf8ToAnsi(const std::string& Utf8) { return Utf8ToCp1252(Utf8); }
