// A shared library loaded by path (dlopen / LoadLibraryW), unloaded when the object goes.
#pragma once
#include <string>

class TPluginLibrary {
public:
  // Throws std::runtime_error with one clear sentence when the library cannot be loaded.
  explicit TPluginLibrary(const std::string& Path);
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  // The exported symbol's address, null when there is none.
  void* Symbol(const char* Name) const;

private:
  void* FHandle = nullptr;
};

// The folder of the running executable, UTF-8.
std::string ExecutableFolder();
