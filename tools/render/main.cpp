// harmolo-render: chordify a Standard MIDI File through the Harmolo plug-in library.
#include <iostream>
#include <string>
#include <vector>

#include "klRenderApp.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

// The command line as UTF-8, whatever the console's code page.
static std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> Args;
  int Count = 0;
  LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  for (int i = 1; Wide && i < Count; ++i) {
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string S(Size > 0 ? Size - 1 : 0, '\0');
    if (Size > 1) WideCharToMultiByte(CP_UTF8, 0, Wide[i], -1, S.data(), Size, nullptr, nullptr);
    Args.push_back(S);
  }
  LocalFree(Wide);
  return Args;
}
#else
static std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

int main(int argc, char** argv) { return RunHarmoloRender(Arguments(argc, argv), std::cout, std::cerr); }
