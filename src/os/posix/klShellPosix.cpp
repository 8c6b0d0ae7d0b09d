#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "klShell.h"

extern char** environ;

namespace {

constexpr int kStarted = 33;
constexpr int kNotStarted = 2;  // ERROR_FILE_NOT_FOUND, as the Windows shell reports it

std::string GOpenProgram = "xdg-open";
std::mutex GChildrenLock;
std::vector<pid_t> GChildren;

// Started programs are reaped here rather than by a thread of ours, which could outlive the library.
void ReapChildren(int Options) {
  std::lock_guard<std::mutex> Lock(GChildrenLock);
  std::erase_if(GChildren, [Options](pid_t Child) {
    int Status;
    pid_t Result;
    do Result = ::waitpid(Child, &Status, Options);
    while (Result < 0 && errno == EINTR);
    return Result != 0;  // ended, or not ours to wait for (SIGCHLD ignored by the host)
  });
}

// The child starts with default signal handling and no blocked signals, whatever the host set.
void PrepareAttributes(posix_spawnattr_t& Attributes) {
  sigset_t All, None;
  sigfillset(&All);
  sigemptyset(&None);
  posix_spawnattr_setsigdefault(&Attributes, &All);
  posix_spawnattr_setsigmask(&Attributes, &None);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Keeps the host's files, sockets and devices out of the started program where glibc can.
void PrepareFileActions([[maybe_unused]] posix_spawn_file_actions_t& Actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
#endif
}

bool IsRunnable(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// Looked up here rather than by posix_spawnp, whose failure to run a program is not reported
// where fork stands in for vfork (qemu user mode).
std::string FindProgram(const std::string& Program) {
  if (Program.find('/') != std::string::npos) return IsRunnable(Program) ? Program : "";
  const char* Path = std::getenv("PATH");
  const std::string Folders = Path ? Path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t Start = 0; Start <= Folders.size();) {
    size_t End = Folders.find(':', Start);
    if (End == std::string::npos) End = Folders.size();
    const std::string Folder = End > Start ? Folders.substr(Start, End - Start) : ".";
    if (IsRunnable(Folder + "/" + Program)) return Folder + "/" + Program;
    Start = End + 1;
  }
  return "";
}

bool Spawn(const std::string& Program, const std::string& Argument) {
  const std::string Found = FindProgram(Program);
  if (Found.empty()) return false;
  std::string Arg0 = Program, Arg1 = Argument;
  char* Argv[] = {Arg0.data(), Arg1.data(), nullptr};
  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_init(&Attributes);
  posix_spawn_file_actions_init(&Actions);
  PrepareAttributes(Attributes);
  PrepareFileActions(Actions);
  pid_t Child;
  const int Error = ::posix_spawn(&Child, Found.c_str(), &Actions, &Attributes, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  if (Error != 0) return false;
  std::lock_guard<std::mutex> Lock(GChildrenLock);
  GChildren.push_back(Child);
  return true;
}

// A name starting with "-" would be read as an option of the opener.
std::string AsOperand(const std::string& File) { return !File.empty() && File[0] == '-' ? "./" + File : File; }

}  // namespace

int ShellOpen(const std::string& File, const std::string&, const std::string&, int) {
  ReapChildren(WNOHANG);
  return Spawn(GOpenProgram, AsOperand(File)) ? kStarted : kNotStarted;
}

bool ShowFolderInExplorer(const std::string& Folder) { return ShellOpen(Folder, "", "", 0) > 32; }

void SetShellOpenProgram(const std::string& Program) { GOpenProgram = Program; }

void WaitForShellChildren() { ReapChildren(0); }
