// A fresh folder in the system's temporary folder, removed with everything in it afterwards.
#pragma once
#include <filesystem>
#include <string>

std::filesystem::path PathOf(const std::string& Utf8);
std::string TextOf(const std::filesystem::path& Path);

class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with a trailing delimiter.
  const std::string& Path() const { return FPath; }
  // The folder without it, as a documents folder is named.
  std::string Bare() const { return FPath.substr(0, FPath.size() - 1); }
  std::string File(const std::string& Name) const { return FPath + Name; }
  // Creates or replaces a file with exactly these bytes.
  std::string Put(const std::string& Name, const std::string& Bytes) const;
  std::string Contents(const std::string& Name) const;

private:
  std::string FPath;
};
