/*
 * Reads a whole file into memory and replaces a file in one step, with paths given as UTF-8 and
 * opened through the platform's wide or narrow calls. WriteFileAtomically names a temporary beside
 * the target and fills it with WriteNew, which flushes it to disk. It then renames the temporary
 * over the target with ReplaceWith; on any failure it removes the temporary and throws one
 * EFileError carrying the system's reason. Error text comes from GetLastError on Windows and errno
 * elsewhere, so it must be taken right after the call that failed.
 */
#include "klRenderFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string Quoted(const std::string& Path) { return "'" + Path + "'"; }

// Windows messages end in a period and a line break; they are trimmed so the text fits inside a
// one-line error, and an empty message becomes the numeric code, e.g. "error 5".
std::string LastErrorText() {
#ifdef _WIN32
  const DWORD Code = GetLastError();
  char Buf[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, Buf, sizeof Buf,
                 nullptr);
  std::string S = Buf;
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ' || S.back() == '.')) S.pop_back();
  return S.empty() ? "error " + std::to_string(Code) : S;
#else
  return std::strerror(errno);
#endif
}

// A name no other writer uses at the same moment: process id, a counter, and the time.
std::filesystem::path TemporaryBeside(const std::filesystem::path& Target) {
  // Atomic, so two threads writing the same target in one process still get different names; e.g.
  // target "out.mid" in process 4242 gives "out.mid.tmp-4242-0", then "-1".
  static std::atomic<unsigned> Counter{0};
#ifdef _WIN32
  const unsigned long Pid = GetCurrentProcessId();
#else
  const unsigned long Pid = static_cast<unsigned long>(getpid());
#endif
  std::filesystem::path P = Target;
  P += Utf8Path(".tmp-" + std::to_string(Pid) + "-" + std::to_string(Counter++));
  return P;
}

#ifdef _WIN32
bool WriteNew(const std::filesystem::path& P, const std::vector<uint8_t>& Bytes, std::string& Error) {
  // CREATE_NEW, like O_EXCL below, fails if the name already exists, so an existing file is never
  // written into.
  HANDLE H = CreateFileW(P.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE) {
    Error = LastErrorText();
    return false;
  }
  size_t Done = 0;
  bool Ok = true;
  while (Ok && Done < Bytes.size()) {
    // WriteFile takes a DWORD count, so at most 1 MiB goes per call; a short write ends the loop
    // as a failure.
    DWORD Chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - Done, 1 << 20)), Written = 0;
    Ok = WriteFile(H, Bytes.data() + Done, Chunk, &Written, nullptr) && Written == Chunk;
    Done += Written;
  }
  Ok = Ok && FlushFileBuffers(H);
  if (!Ok) Error = LastErrorText();
  CloseHandle(H);
  return Ok;
}

bool ReplaceWith(const std::filesystem::path& From, const std::filesystem::path& To, std::string& Error) {
  if (MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  Error = LastErrorText();
  return false;
}
#else
bool WriteNew(const std::filesystem::path& P, const std::vector<uint8_t>& Bytes, std::string& Error) {
  const int Fd = open(P.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Fd < 0) {
    Error = LastErrorText();
    return false;
  }
  size_t Done = 0;
  bool Ok = true;
  while (Ok && Done < Bytes.size()) {
    const ssize_t n = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    // A write interrupted by a signal is retried; a write of zero bytes counts as a failure, since
    // the loop would otherwise never end.
    if (n < 0 && errno == EINTR) continue;
    Ok = n > 0;
    if (Ok) Done += static_cast<size_t>(n);
  }
  // The data reaches the disk before the rename, so the target is never replaced by a file whose
  // contents are still unwritten.
  Ok = Ok && fsync(Fd) == 0;
  if (!Ok) Error = LastErrorText();
  // A failing close is reported only if nothing failed earlier, so the first error's text is the
  // one kept.
  if (close(Fd) != 0 && Ok) {
    Ok = false;
    Error = LastErrorText();
  }
  return Ok;
}

bool ReplaceWith(const std::filesystem::path& From, const std::filesystem::path& To, std::string& Error) {
  if (std::rename(From.c_str(), To.c_str()) == 0) return true;
  Error = LastErrorText();
  return false;
}
#endif

}  // namespace

std::filesystem::path Utf8Path(const std::string& Utf8) {
  // Built from a u8string so the bytes are taken as UTF-8 on every platform, not in the local
  // narrow code page.
  return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  std::error_code Ec;
  const std::filesystem::path P = Utf8Path(Path);
  // Ec absorbs errors here: a path that cannot be examined falls through to fopen, which reports
  // its own reason.
  if (std::filesystem::is_directory(P, Ec)) throw EFileError("cannot read " + Quoted(Path) + ": it is a folder");
#ifdef _WIN32
  FILE* F = _wfopen(P.c_str(), L"rb");
#else
  FILE* F = std::fopen(P.c_str(), "rb");
#endif
  if (!F) throw EFileError("cannot open " + Quoted(Path) + ": " + std::strerror(errno));
  std::vector<uint8_t> Bytes;
  uint8_t Buf[65536];
  // Reads in 64 KiB pieces until fread returns 0; ferror then tells a read error apart from the
  // end of the file.
  size_t n;
  while ((n = std::fread(Buf, 1, sizeof Buf, F)) > 0) Bytes.insert(Bytes.end(), Buf, Buf + n);
  const bool Failed = std::ferror(F) != 0;
  std::fclose(F);
  if (Failed) throw EFileError("cannot read " + Quoted(Path) + ": " + std::strerror(errno));
  return Bytes;
}

void WriteFileAtomically(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  const std::filesystem::path Target = Utf8Path(Path);
  const std::filesystem::path Temp = TemporaryBeside(Target);
  std::string Error;
  if (!WriteNew(Temp, Bytes, Error) || !ReplaceWith(Temp, Target, Error)) {
    std::error_code Ec;
    // The error_code overload does not throw, so a temporary that was never created does not
    // replace the real error with another.
    std::filesystem::remove(Temp, Ec);
    throw EFileError("cannot write " + Quoted(Path) + ": " + Error);
  }
}
