#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "klPathText.h"
#include "klShell.h"
#include "klWide.h"

namespace {

// Some shell handlers need COM on the calling thread; a host that set it up keeps its own.
class TComScope {
public:
  TComScope() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~TComScope() {
    if (SUCCEEDED(FResult)) CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

private:
  HRESULT FResult;
};

const wchar_t* OrNull(const std::wstring& Text) { return Text.empty() ? nullptr : Text.c_str(); }

}  // namespace

int ShellOpen(const std::string& File, const std::string& Parameters, const std::string& Folder, int ShowMode) {
  TComScope Com;
  const std::wstring WideFile = Wide(File), WideParameters = Wide(Parameters), WideFolder = Wide(Folder);
  const HINSTANCE Result = ShellExecuteW(nullptr, L"open", WideFile.c_str(), OrNull(WideParameters),
                                         OrNull(WideFolder), ShowMode);
  return static_cast<int>(reinterpret_cast<INT_PTR>(Result));
}

bool ShowFolderInExplorer(const std::string& Folder) {
  // No folder name holds a quote; one here could only smuggle in more explorer options.
  if (Folder.find('"') != std::string::npos) return false;
  // "C:\x\" before the closing quote would read as an escaped quote.
  const std::string Plain = WithoutTrailingDelimiters(Folder);
  return ShellOpen("explorer.exe", "/e,\"" + Plain + "\"", "", SW_SHOWNORMAL) > 32;
}

void SetShellOpenProgram(const std::string&) {}

void WaitForShellChildren() {}
