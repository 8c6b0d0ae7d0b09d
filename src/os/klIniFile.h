// A settings file of sections and Key=Value lines, as the Windows private-profile functions
// read and write it.
#pragma once
#include <cstdint>
#include <string>

#include "klCommon.h"  // ParseDecimalInt32

// [ui] Each call reads or rewrites the file; nothing is cached. Section and key names are
// compared without case. Writing raises EklError when the file cannot be written.
class TIniFile {
public:
  explicit TIniFile(std::string Path);

  const std::string& FileName() const { return FPath; }

  // Text that is not a decimal 32-bit integer counts as missing.
  int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Key, int32_t Value);
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);

private:
  std::string FPath;
};

