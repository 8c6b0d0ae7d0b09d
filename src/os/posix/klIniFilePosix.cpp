#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "klCommon.h"
#include "klFiles.h"
#include "klIniFile.h"
#include "klIniText.h"
#include "klSystemError.h"
#include "klText.h"

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The file's text as UTF-8. Like Windows: a UTF-8 signature marks UTF-8, otherwise the
// bytes are in the 8-bit code page.
struct TIniContent {
  std::string Text;
  bool Utf8 = false;
};

TIniContent Decode(const std::vector<uint8_t>& Bytes) {
  std::string Raw(Bytes.begin(), Bytes.end());
  if (Raw.compare(0, 3, kUtf8Bom) == 0) return {Raw.substr(3), true};
  return {Cp1252ToUtf8(Raw), false};
}

std::vector<uint8_t> Encode(const std::string& Text, bool Utf8) {
  const std::string Raw = Utf8 ? kUtf8Bom + Text : Utf8ToCp1252(Text);
  return std::vector<uint8_t>(Raw.begin(), Raw.end());
}

[[noreturn]] void RaiseWriteError(const std::string& Path, int Code) { RaisePathError("Unable to write to", Path, Code); }

// A missing file is empty; one that exists but cannot be read must not be overwritten.
TIniContent ContentForUpdate(const std::string& Path) {
  struct stat Info;
  if (::stat(Path.c_str(), &Info) != 0 && errno == ENOENT) return {};
  return Decode(ReadFileBytes(Path));
}

// A new name next to Path, so that the final rename stays on one file system.
int CreateTemporaryBeside(const std::string& Path, std::string& TempPath) {
  static std::atomic<unsigned> Counter{0};
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    TempPath = Path + "." + std::to_string(::getpid()) + "-" + std::to_string(Counter++) + ".tmp";
    int Fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd >= 0 || errno != EEXIST) return Fd;
  }
  return -1;
}

bool WriteAndSync(int Fd, const std::vector<uint8_t>& Bytes) {
  errno = 0;
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Put = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) return false;
    Done += static_cast<size_t>(Put);
  }
  return ::fsync(Fd) == 0;
}

void KeepModeOf(const std::string& Path, int Fd) {
  struct stat Info;
  if (::stat(Path.c_str(), &Info) == 0) ::fchmod(Fd, Info.st_mode & 07777);
}

// Written whole beside the old file and renamed over it: a crash leaves the old or the new file.
void ReplaceFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::string TempPath;
  int Fd = CreateTemporaryBeside(Path, TempPath);
  if (Fd < 0) RaiseWriteError(Path, errno);
  KeepModeOf(Path, Fd);
  int Error = 0;
  if (!WriteAndSync(Fd, Bytes)) Error = errno ? errno : EIO;
  if (::close(Fd) != 0 && Error == 0) Error = errno;
  if (Error == 0 && ::rename(TempPath.c_str(), Path.c_str()) != 0) Error = errno;
  if (Error == 0) return;
  ::unlink(TempPath.c_str());
  RaiseWriteError(Path, Error);
}

}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
  std::string Value;
  try {
    if (!FileIsPresent(FPath)) return Default;
    if (TIniText(Decode(ReadFileBytes(FPath)).Text).Find(Section, Key, Value)) return Value;
  } catch (const EklError&) {
    // An unreadable file reads as missing, as the private-profile functions treat it.
  }
  return Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  TIniContent Content = ContentForUpdate(FPath);
  TIniText Ini(Content.Text);
  Ini.Set(Section, Key, Value);
  ReplaceFile(FPath, Encode(Ini.Text(), Content.Utf8));
}
