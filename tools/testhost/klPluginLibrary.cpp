/*
 * Wraps the platform's shared-library loader around one handle. The constructor opens the library
 * at Path, using LoadLibraryW after a UTF-8 to UTF-16 conversion on Windows and dlopen elsewhere,
 * and throws std::runtime_error with the platform's error text when that fails. Symbol looks up
 * exported names in the open library, and the destructor unloads it. ExecutableFolder reads the
 * running program's own path and drops its last component.
 */
#include "klPluginLibrary.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& Text) {
  // The first call, with no buffer, only measures the length in UTF-16 units. The second fills a
  // string of exactly that size. An empty Text gives N of 0 and an empty result.
  int N = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring Out(static_cast<std::size_t>(N), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), N);
  return Out;
}

std::string Utf8(const std::wstring& Text) {
  // Uses the same two-call pattern as Wide, here measuring in UTF-8 bytes.
  int N = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Out(static_cast<std::size_t>(N), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), N, nullptr, nullptr);
  return Out;
}

}  // namespace

TPluginLibrary::TPluginLibrary(const std::string& Path) {
  FHandle = reinterpret_cast<void*>(LoadLibraryW(Wide(Path).c_str()));
  if (!FHandle)
    throw std::runtime_error("Cannot load the library " + Path + " (Windows error " + std::to_string(GetLastError()) +
                             ").");
}

TPluginLibrary::~TPluginLibrary() { FreeLibrary(static_cast<HMODULE>(FHandle)); }

void* TPluginLibrary::Symbol(const char* Name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), Name));
}

std::string ExecutableFolder() {
  std::wstring Path(32768, L'\0');
  DWORD N = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
  Path.resize(N);
  // Either separator ends the folder. A bare file name with no separator gives ".", the current
  // folder.
  std::size_t Slash = Path.find_last_of(L"\\/");
  return Utf8(Slash == std::wstring::npos ? std::wstring(L".") : Path.substr(0, Slash));
}

#else

TPluginLibrary::TPluginLibrary(const std::string& Path) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
  // later call. RTLD_LOCAL keeps the library's symbols out of lookups made for other libraries.
  FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    // dlerror can return null, hence the fallback text.
    const char* Error = dlerror();
    throw std::runtime_error("Cannot load the library " + Path + " (" + (Error ? Error : "unknown error") + ").");
  }
}

TPluginLibrary::~TPluginLibrary() { dlclose(FHandle); }

void* TPluginLibrary::Symbol(const char* Name) const { return dlsym(FHandle, Name); }

std::string ExecutableFolder() {
  std::string Path(4096, '\0');
  ssize_t N = readlink("/proc/self/exe", Path.data(), Path.size());
  // readlink writes no terminator, so the string is cut to the N bytes it wrote. N of zero or less
  // leaves it empty, and the result is then ".". For /opt/x/host the result is /opt/x.
  Path.resize(N > 0 ? static_cast<std::size_t>(N) : 0);
  std::size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash);
}

#endif
